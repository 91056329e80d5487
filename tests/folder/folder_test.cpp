// The folder module on a scratch folder held open by a descriptor: the files
// it names, the entries it refuses, replaces that leave a whole file, appends
// that leave whole lines, and the editor's lock file.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "folder/append.h"
#include "folder/errors.h"
#include "folder/lock_file.h"
#include "folder/names.h"
#include "folder/read.h"
#include "folder/write.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Folder : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = std::make_unique<testsupport::ScratchFolder>("folder");
        path_ = scratch_->path();
        dir_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(dir_, 0);
    }
    void TearDown() override {
        ::close(dir_);
        scratch_.reset();
    }
    fs::path Path(const std::string& name) const { return path_ / name; }
    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // True when another program could take an exclusive lock on the file now.
    static bool Lockable(const fs::path& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0) ::close(fd);
        return free;
    }

    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    fs::path path_;
    int dir_ = -1;
};

// With another folder as the current directory, holding files of the same
// names, every function still works in the folder it was given.
TEST_F(Folder, EveryFunctionWorksInTheFolderItIsGivenNotTheCurrentDirectory) {
    const testsupport::CurrentScratchFolder elsewhere("elsewhere");
    std::ofstream("numbo.cfg") << "decoy";
    Put("Numbo.cfg", "mine");

    EXPECT_EQ(folder::FindName(dir_, "numbo.cfg"), "Numbo.cfg");
    EXPECT_TRUE(folder::Exists(dir_, "Numbo.cfg"));
    EXPECT_FALSE(folder::Exists(dir_, "numbo.cfg"));
    std::string bytes;
    EXPECT_FALSE(folder::ReadFile(dir_, "Numbo.cfg", 100, &bytes));
    EXPECT_EQ(bytes, "mine");
    EXPECT_TRUE(folder::ReplaceFile(dir_, "Numbo.cfg", "new"));
    EXPECT_FALSE(folder::AppendLines(dir_, "Progress", "line\r\n", 0ms, folder::Missing::kCreate).error);
    const folder::LockFile lock = folder::TakeLockFile(dir_, "numbo.lck");
    EXPECT_EQ(lock.state, folder::LockState::kHeld);
    EXPECT_FALSE(Lockable(Path("numbo.lck")));
    EXPECT_FALSE(folder::MoveOver(dir_, "Progress", "Log"));

    EXPECT_EQ(Names(), (std::vector<std::string>{"Log", "Numbo.cfg", "numbo.lck"}));
    EXPECT_EQ(Get("Numbo.cfg"), "new");
    EXPECT_EQ(Get("Log"), "line\r\n");
    std::vector<std::string> there;
    for (const auto& entry : fs::directory_iterator(elsewhere.path()))
        there.push_back(entry.path().filename().string());
    EXPECT_EQ(there, std::vector<std::string>{"numbo.cfg"});
}

TEST_F(Folder, NamesAreFoundWithoutRegardToCaseTheExactOneFirst) {
    Put("numbo.hlp", "lower");
    Put("NUMBO.HLP", "upper");
    fs::create_directory(Path("Sub"));
    std::ofstream(Path("Sub") / "Inner.TXT") << "x";
    const struct {
        const char* asked;
        const char* found;
    } cases[] = {
        {"numbo.hlp", "numbo.hlp"},         {"NUMBO.HLP", "NUMBO.HLP"},
        {"Numbo.Cfg", "Numbo.Cfg"},         {"sub", "Sub"},
        {"Sub/inner.txt", "Sub/Inner.TXT"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(folder::FindName(dir_, c.asked), c.found) << c.asked;
    EXPECT_TRUE(folder::SameIgnoringCase("Progress", "PROGRESS"));
    EXPECT_FALSE(folder::SameIgnoringCase("Progress", "Progres"));
    EXPECT_FALSE(folder::SameIgnoringCase("\xC4", "\xE4"));  // only ASCII letters
}

// A shared classroom folder may hold anything under a file's name.
TEST_F(Folder, OnlyPlainFilesAreOpenedAndLinksOnlyWhenAskedFor) {
    Put("file", "bytes");
    fs::create_symlink("file", Path("link"));
    fs::create_symlink("nowhere", Path("dangling"));
    fs::create_directory(Path("dir"));
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0644), 0);  // an open that waited for a writer would hang here
    const std::error_code none, link = folder::Error::kSymbolicLink, other = folder::Error::kNotAPlainFile,
                                missing = std::make_error_code(std::errc::no_such_file_or_directory),
                                directory = std::make_error_code(std::errc::is_a_directory);
    const struct {
        const char* name;
        std::error_code refusing, following;
    } cases[] = {
        {"file", none, none},          {"link", link, none},   {"dangling", link, missing},
        {"dir", directory, directory}, {"pipe", other, other}, {"absent", missing, missing},
    };
    for (const auto& c : cases) {
        for (const auto links : {folder::Links::kRefuse, folder::Links::kFollow}) {
            const folder::Opened opened = folder::OpenPlainFile(dir_, c.name, O_RDONLY, links);
            const std::error_code& wanted = links == folder::Links::kRefuse ? c.refusing : c.following;
            EXPECT_EQ(opened.error, wanted) << c.name << " " << opened.error.message();
            EXPECT_EQ(opened.fd.IsOpen(), !wanted) << c.name;
        }
    }
}

TEST_F(Folder, AWholeFileIsReadUpToItsLimit) {
    Put("log", std::string(1000, 'x'));
    std::string bytes = "stale";
    EXPECT_FALSE(folder::ReadFile(dir_, "log", 1000, &bytes));
    EXPECT_EQ(bytes, std::string(1000, 'x'));
    EXPECT_EQ(folder::ReadFile(dir_, "log", 999, &bytes), std::errc::file_too_large);
    EXPECT_TRUE(bytes.empty());
    // Grown past the limit after it was opened: the read stops there too.
    folder::Opened opened = folder::OpenPlainFile(dir_, "log");
    ASSERT_FALSE(opened.error);
    Put("log", std::string(1500, 'y'));
    EXPECT_EQ(folder::ReadAll(opened.fd.get(), 1200, &bytes), std::errc::file_too_large);
    EXPECT_TRUE(bytes.empty());
}

// Whatever stands in the way, the file is the whole old one or the whole new
// one, and what somebody else put there stays as it was.
TEST_F(Folder, AReplaceLeavesTheWholeOldOrTheWholeNewFile) {
    EXPECT_TRUE(folder::ReplaceFile(dir_, "numbo.cfg", "first"));
    EXPECT_EQ(Names(), std::vector<std::string>{"numbo.cfg"});
    Put("NUMBO.CFG.NEW", "left over by a program that died");  // found whatever its case
    EXPECT_TRUE(folder::ReplaceFile(dir_, "numbo.cfg", "second"));
    EXPECT_EQ(Names(), std::vector<std::string>{"numbo.cfg"});
    EXPECT_EQ(Get("numbo.cfg"), "second");

    const fs::path outside = path_.parent_path() / (path_.filename().string() + "-outside");
    std::ofstream(outside) << "precious";
    const struct {
        const char* what;
        std::function<void()> plant;
        std::function<bool()> stayed;
    } obstacles[] = {
        {"a link to a file", [&] { fs::create_symlink(outside, Path("numbo.cfg.new")); },
         [&] { return fs::is_symlink(Path("numbo.cfg.new")); }},
        {"a dangling link", [&] { fs::create_symlink(path_ / "nowhere", Path("numbo.cfg.new")); },
         [&] { return fs::is_symlink(Path("numbo.cfg.new")) && !fs::exists(Path("nowhere")); }},
        {"a folder", [&] { fs::create_directory(Path("numbo.cfg.new")); },
         [&] { return fs::is_directory(Path("numbo.cfg.new")); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(Path("numbo.cfg.new").c_str(), 0644), 0); },
         [&] { return fs::is_fifo(Path("numbo.cfg.new")); }},
    };
    for (const auto& o : obstacles) {
        o.plant();
        const folder::Result result = folder::ReplaceFile(dir_, "numbo.cfg", "third");
        EXPECT_FALSE(result) << o.what;
        EXPECT_EQ(result.name, "numbo.cfg.new") << o.what;
        EXPECT_EQ(Get("numbo.cfg"), "second") << o.what;
        EXPECT_TRUE(o.stayed()) << o.what;
        fs::remove(Path("numbo.cfg.new"));
    }
    std::ifstream in(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
    fs::remove(outside);

    // The rename itself fails (a folder holds the name): the new file goes.
    fs::create_directory(Path("numbo.cfx"));
    const folder::Result result = folder::ReplaceFile(dir_, "numbo.cfx", "backup");
    EXPECT_EQ(result.Text(), "numbo.cfx: Is a directory");
    EXPECT_EQ(Names(), (std::vector<std::string>{"numbo.cfg", "numbo.cfx"}));
}

// A file written piece by piece: the old one stays, whole, until the new one
// is committed, and a replacement given up or failing half way leaves the old
// one and no "NAME.new".
TEST_F(Folder, APieceWiseReplaceShowsNothingUntilItIsCommitted) {
    Put("report.html", "old");
    {
        folder::Replacement file(dir_, "report.html");
        ASSERT_TRUE(file.State());
        EXPECT_TRUE(file.Write("new "));
        EXPECT_TRUE(file.Write("page"));
        EXPECT_EQ(Get("report.html"), "old");
        EXPECT_EQ(Get("report.html.new"), "new page");
        EXPECT_TRUE(file.Commit());
        EXPECT_FALSE(file.Write("more"));
    }
    EXPECT_EQ(Get("report.html"), "new page");
    EXPECT_EQ(Names(), std::vector<std::string>{"report.html"});

    {
        folder::Replacement abandoned(dir_, "report.html");
        abandoned.Write("never shown");
    }
    EXPECT_EQ(Get("report.html"), "new page");
    EXPECT_EQ(Names(), std::vector<std::string>{"report.html"});

    // The file may grow to 100 bytes only: the second piece fails, and so do
    // the later ones and the commit.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    folder::Replacement failing(dir_, "report.html");
    EXPECT_TRUE(failing.Write(std::string(60, 'a')));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool second = failing.Write(std::string(60, 'b'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(second);
    EXPECT_FALSE(failing.Write("c"));
    const folder::Result result = failing.Commit();
    EXPECT_EQ(result.error, std::errc::file_too_large);
    EXPECT_EQ(result.name, "report.html.new");
    EXPECT_EQ(Get("report.html"), "new page");
    EXPECT_EQ(Names(), std::vector<std::string>{"report.html"});
}

TEST_F(Folder, APrivateFileIsTheOwnersAloneWhateverTheUmask) {
    const mode_t previous = ::umask(0);
    EXPECT_TRUE(folder::ReplaceFile(dir_, "open", "x"));
    EXPECT_TRUE(folder::ReplacePrivateFile(dir_, "private", "x"));
    Put("private.new", "left over");
    fs::permissions(Path("private.new"), fs::perms::all);
    EXPECT_TRUE(folder::ReplacePrivateFile(dir_, "private", "y"));
    ::umask(previous);
    struct stat st {};
    ASSERT_EQ(::stat(Path("open").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    ASSERT_EQ(::stat(Path("private").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Get("private"), "y");
}

// The copy is taken from the descriptor that was opened and checked: a link
// renamed into the file's place afterwards does not lead it elsewhere.
TEST_F(Folder, ACopyIsOfTheFileThatWasOpenedNotOfWhatTookItsPlace) {
    const fs::path secret = path_.parent_path() / (path_.filename().string() + "-secret");
    std::ofstream(secret) << "SECRET";
    Put("numbo.cfg", "the list");
    const folder::Opened checked = folder::OpenPlainFile(dir_, "numbo.cfg");
    ASSERT_FALSE(checked.error);
    fs::create_symlink(secret, Path("swap"));
    fs::rename(Path("swap"), Path("numbo.cfg"));
    EXPECT_TRUE(folder::ReplaceWithCopy(dir_, "numbo.cfx", checked.fd.get()));
    EXPECT_EQ(Get("numbo.cfx"), "the list");
    fs::remove(secret);
}

TEST_F(Folder, AnAppendThatFailsHalfWayIsUndone) {
    Put("Progress", "first\r\nhalf a li");
    const std::string lines(400, 'x');
    // The file may grow by 100 bytes only: the write stops part of the way.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const folder::Appended appended = folder::AppendLines(dir_, "Progress", lines + "\r\n", 0ms,
                                                          folder::Missing::kFail);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(appended.error, std::errc::file_too_large);
    EXPECT_EQ(appended.cut, 9u);
    EXPECT_EQ(Get("Progress"), "first\r\n");
    // A missing log is an error unless it may be made.
    EXPECT_EQ(folder::AppendLines(dir_, "Log", "x\r\n", 0ms, folder::Missing::kFail).error,
              std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(Path("Log")));
}

// numbo.lck made unusable (a link, a folder, a pipe) by anybody who may write
// in the folder must not switch the exclusion off.
TEST_F(Folder, TheEditorsLockFileIsHeldByOneOnlyAndNeverFollowed) {
    const fs::path other = path_.parent_path() / (path_.filename().string() + "-other");
    std::ofstream(other) << "";
    const struct {
        const char* what;
        std::function<void()> plant;
        folder::LockState state;
    } cases[] = {
        {"no lock file", [] {}, folder::LockState::kHeld},
        {"a lock file", [&] { Put("numbo.lck", ""); }, folder::LockState::kHeld},
        {"a lock file in other letters", [&] { Put("NUMBO.LCK", ""); }, folder::LockState::kHeld},
        {"a dangling link", [&] { fs::create_symlink(path_ / "made-by-the-lock", Path("numbo.lck")); },
         folder::LockState::kBusy},
        {"a link to another file", [&] { fs::create_symlink(other, Path("numbo.lck")); }, folder::LockState::kBusy},
        {"a folder", [&] { fs::create_directory(Path("numbo.lck")); }, folder::LockState::kBusy},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(Path("numbo.lck").c_str(), 0644), 0); }, folder::LockState::kBusy},
    };
    for (const auto& c : cases) {
        c.plant();
        const std::string name = folder::FindName(dir_, "numbo.lck");
        folder::LockFile first = folder::TakeLockFile(dir_, name);
        EXPECT_EQ(first.state, c.state) << c.what;
        if (first.state == folder::LockState::kHeld) {
            EXPECT_EQ(folder::TakeLockFile(dir_, name).state, folder::LockState::kBusy) << c.what;
            first.fd.Close();
            EXPECT_EQ(folder::TakeLockFile(dir_, name).state, folder::LockState::kHeld) << c.what;
        }
        EXPECT_FALSE(fs::exists(Path("made-by-the-lock"))) << c.what;
        EXPECT_TRUE(Lockable(other)) << c.what;
        fs::remove_all(Path(name));
    }
    fs::remove(other);
}

}  // namespace
