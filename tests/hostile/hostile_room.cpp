#include "hostile_room.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace hostile {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kRealTimeLimitSeconds = 120;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void CopyHelpFile(const fs::path& dir) {
    fs::copy_file(fs::path(NUMBO_SOURCE_DIR) / "data" / "numbo.hlp", dir / "numbo.hlp",
                  fs::copy_options::overwrite_existing);
}

}  // namespace

Room::Room() {
    std::string pattern = (fs::temp_directory_path() / "numbo-hostile-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    base_ = pattern;
    dir_ = base_ / "classroom";
    fs::create_directory(dir_);
    CopyHelpFile(dir_);
}

Room::~Room() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(base_, ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(base_, ignored);
}

void Room::WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << bytes;
}

std::string Room::ReadFile(const std::string& name) const { return Slurp(dir_ / name); }

bool Room::Exists(const std::string& name) const { return fs::exists(dir_ / name); }

std::string Room::MountSmallDisk(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        return std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
    }
    mounted_ = true;
    CopyHelpFile(dir_);
    return {};
}

void Room::FillDisk() const {
    const int fd = ::open((dir_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::string block(512, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // Whatever is left is smaller than a block.
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

Outcome Room::Run(const std::string& program, const std::string& keys, long maxMs) const {
    const fs::path script = base_ / "keys.script";
    const fs::path out = base_ / "out";
    const fs::path errors = base_ / "stderr.log";
    {
        std::ofstream s(script, std::ios::binary);
        s << keys;
    }
    fs::remove_all(out);
    const std::string max = std::to_string(maxMs);
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        if (err >= 0) dup2(err, 2);
        if (null >= 0) dup2(null, 1);
        alarm(kRealTimeLimitSeconds);
        execl(NUMBO_HEADLESS, NUMBO_HEADLESS, program.c_str(), "--dir", dir_.c_str(), "--keys", script.c_str(),
              "--out", out.c_str(), "--max-ms", max.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Outcome outcome;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return outcome;
    if (WIFSIGNALED(status)) {
        outcome.signalled = true;
        outcome.code = WTERMSIG(status);
    } else {
        outcome.code = WEXITSTATUS(status);
    }
    outcome.stderrText = Slurp(errors);
    return outcome;
}

std::string Room::Snapshot(const std::string& name) const { return Slurp(base_ / "out" / (name + ".txt")); }

bool PermissionsAreIgnored(const fs::path& dir) {
    const fs::path probe = dir / "permission-probe";
    {
        std::ofstream out(probe);
        out << "x";
    }
    fs::permissions(probe, fs::perms::none);
    const bool readable = std::ifstream(probe).good();
    fs::permissions(probe, fs::perms::owner_all);
    fs::remove(probe);
    return readable;
}

::testing::AssertionResult EndedWith(const Outcome& outcome, int expected) {
    if (outcome.signalled) {
        return ::testing::AssertionFailure()
               << (outcome.code == SIGALRM ? "hung (killed after the real-time limit)"
                                           : "crashed with signal " + std::to_string(outcome.code))
               << "\n" << outcome.stderrText;
    }
    if (outcome.stderrText.find("Sanitizer") != std::string::npos ||
        outcome.stderrText.find("runtime error:") != std::string::npos) {
        return ::testing::AssertionFailure() << "sanitizer report:\n" << outcome.stderrText;
    }
    if (outcome.code == 91) {
        return ::testing::AssertionFailure() << "still running when virtual time ran out (exit 91)";
    }
    if (outcome.code != expected) {
        return ::testing::AssertionFailure()
               << "exit code " << outcome.code << ", expected " << expected << "\n" << outcome.stderrText;
    }
    if (expected != 0 && expected != 90 &&
        outcome.stderrText.find("Runtime error " + std::to_string(expected) + " at ") == std::string::npos) {
        return ::testing::AssertionFailure() << "no run-time error message on stderr:\n" << outcome.stderrText;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace hostile
