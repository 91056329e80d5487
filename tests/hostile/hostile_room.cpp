#include "hostile_room.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace hostile {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kRealTimeLimitSeconds = 120;

// The user and group a run takes when the tests run as root: "nobody", who
// owns nothing else on the machine.
constexpr uid_t kTeacherUid = 65534;
constexpr gid_t kTeacherGid = 65534;

// Gives the scratch folder (the classroom, the key script, the snapshot
// folder) to the teacher's user, keeping every permission bit a test set.
void HandOver(const fs::path& base) {
    ASSERT_EQ(::lchown(base.c_str(), kTeacherUid, kTeacherGid), 0) << base << ": " << std::strerror(errno);
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), kTeacherUid, kTeacherGid), 0)
            << entry.path() << ": " << std::strerror(errno);
    }
}

}  // namespace

// This runs before the Classroom destructor, so the mount is gone by the time the base class is
// torn down. MNT_DETACH works even while something still uses the disk.
Room::~Room() {
    if (mounted_) umount2(dir().c_str(), MNT_DETACH);
}

std::string Room::MountSmallDisk(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    if (mount("tmpfs", dir().c_str(), "tmpfs", 0, options.c_str()) != 0) {
        return std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
    }
    mounted_ = true;
    CopyHelpFile();
    return {};
}

// Call it only after MountSmallDisk has succeeded: the loops end when a write fails, so elsewhere
// they would fill the real disk.
void Room::FillDisk() const {
    const int fd = ::open(Path("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    PrepareRun(keys);
    // A teacher runs the programs, never root: as root, permission bits
    // would not stop the program, and a read-only or unreadable file would
    // test nothing. So a run from a root test takes an ordinary user.
    const bool dropRoot = ::geteuid() == 0;
    if (dropRoot) HandOver(dir().parent_path());
    std::vector<std::string> args = Arguments(program);
    args.insert(args.end(), {"--max-ms", std::to_string(maxMs)});
    std::vector<char*> argv{const_cast<char*>(NUMBO_HEADLESS)};
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string errors = StderrPath().string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        if (err >= 0) dup2(err, 2);
        if (null >= 0) dup2(null, 1);
        // Opened while still root: the build folder need not be open to
        // "nobody" (a checkout under /root is not), the program file is.
        const int headless = ::open(NUMBO_HEADLESS, O_RDONLY | O_CLOEXEC);
        if (dropRoot && (::setgroups(0, nullptr) != 0 || ::setgid(kTeacherGid) != 0 || ::setuid(kTeacherUid) != 0)) {
            const char message[] = "cannot leave root for an ordinary user\n";
            (void)!::write(2, message, sizeof message - 1);
            _exit(126);
        }
        alarm(kRealTimeLimitSeconds);
        if (headless >= 0) ::fexecve(headless, argv.data(), environ);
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
    outcome.stderrText = Stderr();
    return outcome;
}

::testing::AssertionResult EndedWith(const Outcome& outcome, int expected) {
    if (outcome.signalled) {
        return ::testing::AssertionFailure()
               << (outcome.code == SIGALRM ? "hung (killed after the real-time limit)"
                                           : "crashed with signal " + std::to_string(outcome.code))
               << "\n"
               << outcome.stderrText;
    }
    if (outcome.stderrText.find("Sanitizer") != std::string::npos ||
        outcome.stderrText.find("runtime error:") != std::string::npos) {
        return ::testing::AssertionFailure() << "sanitizer report:\n" << outcome.stderrText;
    }
    if (outcome.code == 91) {
        return ::testing::AssertionFailure() << "still running when virtual time ran out (exit 91)";
    }
    if (outcome.code != expected) {
        return ::testing::AssertionFailure() << "exit code " << outcome.code << ", expected " << expected << "\n"
                                             << outcome.stderrText;
    }
    if (expected != 0 && expected != 90 &&
        outcome.stderrText.find("Runtime error " + std::to_string(expected) + " at ") == std::string::npos) {
        return ::testing::AssertionFailure() << "no run-time error message on stderr:\n" << outcome.stderrText;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace hostile
