/*
 * Exercises pc::files against a real folder: name lookup that ignores case, text files read and
 * written by line, files of fixed-size records, erase and rename. Tests using the fixture work
 * with relative names in a scratch current directory. Put and Get go through the standard streams
 * instead of pc::files, so the bytes on disk are checked independently. TryOpenRead reports
 * failure by its return value, while the other calls tested for failure throw pc::ProgramExit,
 * which ErrorOf turns back into a number.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/runtime.h"
#include "tests/support/machine.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Machine = testsupport::MachineTest;

// Each test runs in a fresh empty folder as the current directory.
class Files : public Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        dir_ = std::make_unique<testsupport::CurrentScratchFolder>("files");
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp. Without the explicit reset the folder object would
        // outlive Machine::TearDown, until the fixture itself is destroyed.
        dir_.reset();
        Machine::TearDown();
    }
    static void Put(const std::string& name, const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the next line of a test runs. Binary mode leaves line ends as given, and an
        // existing file of exactly this name is truncated.
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream s;
        // A file that cannot be opened yields an empty string, so Get alone does not tell a
        // missing file from an empty one.
        s << in.rdbuf();
        return s.str();
    }
    // Runs `body` and returns the run-time error's exit code (0 if none).
    template <typename F>
    static int ErrorOf(F body) {
        try {
            body();
        } catch (const pc::ProgramExit& e) {
            // Only ProgramExit is turned into a number; another exception passes through and fails
            // the test. An exit with code 0 would look the same as no error.
            return e.code;
        }
        return 0;
    }

private:
    std::unique_ptr<testsupport::CurrentScratchFolder> dir_;
};

TEST_F(Files, NamesMatchWithoutRegardToCaseExactFirst) {
    Put("numbo.hlp", "lower");
    EXPECT_EQ(pc::files::Resolve("Numbo.hlp"), "numbo.hlp");
    EXPECT_TRUE(pc::files::Exists("NUMBO.HLP"));
    pc::files::TextFile help;
    ASSERT_EQ(help.TryOpenRead("Numbo.hlp"), 0);
    EXPECT_EQ(help.ReadLine(), "lower");
    // From here two files differ only in case, which needs a case-sensitive file system. An exact
    // match must win over the other spelling in both directions.
    Put("NUMBO.HLP", "upper");
    EXPECT_EQ(pc::files::Resolve("NUMBO.HLP"), "NUMBO.HLP");
    EXPECT_EQ(pc::files::Resolve("numbo.hlp"), "numbo.hlp");
    // With no match the name comes back unchanged.
    EXPECT_EQ(pc::files::Resolve("missing.TXT"), "missing.TXT");
    EXPECT_FALSE(pc::files::Exists("missing.txt"));
}

TEST_F(Files, NewFileKeepsProgramSpellingExistingOneIsReused) {
    pc::files::TextFile log;
    log.Create("Progress");
    log.WriteLine("one");
    log.Close();
    EXPECT_TRUE(fs::exists("Progress"));
    log.Append("PROGRESS");  // the same file
    log.WriteLine("two");
    log.Close();
    EXPECT_EQ(Get("Progress"), "one\r\ntwo\r\n");
    EXPECT_FALSE(fs::exists("PROGRESS"));
}

// Another program appending to the log (the classroom server) holds the
// appenders' lock: the lines wait for it, and go out whole once it is free;
// a lock held for good does not stop the program for more than a moment.
TEST_F(Files, AppendingWaitsForAnotherAppendersLock) {
    Put("Progress", "one\r\n");
    const int other = ::open("Progress", O_RDWR | O_CLOEXEC);
    // A flock lock belongs to the open file description, not to the process. This separate open
    // therefore conflicts with the one in the thread below just as another program's would.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    std::thread drill([] {
        pc::files::TextFile log;
        log.Append("PROGRESS");
        log.WriteLine("two");
        log.Close();
    });
    // Gives the thread time to reach the lock; its line must still be absent while the lock is
    // held.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Get("Progress"), "one\r\n");
    ::close(other);
    // Closing the only descriptor of that open file released its lock, so the thread can go on.
    // The file is read after the join, when the line has been written and closed.
    drill.join();
    EXPECT_EQ(Get("Progress"), "one\r\ntwo\r\n");

    // While the program holds the file open for appending, nobody else gets the lock.
    pc::files::TextFile log;
    log.Append("Progress");
    const int probe = ::open("Progress", O_RDWR | O_CLOEXEC);
    EXPECT_FALSE(pc::files::LockForAppending(probe, 50));
    log.WriteLine("three");
    log.Close();
    // This success leaves the lock with probe until it is closed, and that is the held lock which
    // the next append runs into.
    EXPECT_TRUE(pc::files::LockForAppending(probe, 50));

    // Held for good elsewhere: after a short wait the line is written anyway.
    pc::files::TextFile late;
    late.Append("Progress");
    late.WriteLine("four");
    late.Close();
    ::close(probe);
    EXPECT_EQ(Get("Progress"), "one\r\ntwo\r\nthree\r\nfour\r\n");
}

TEST_F(Files, EraseAndRenameIgnoreCaseAndNeverReplace) {
    Put("numbo.cfg", "new");
    Put("numbo.cfx", "old");
    pc::files::Erase("NUMBO.CFX");
    EXPECT_FALSE(fs::exists("numbo.cfx"));
    // The target name is free only because numbo.cfx was erased above.
    pc::files::Rename("Numbo.CFG", "numbo.cfx");
    EXPECT_EQ(Get("numbo.cfx"), "new");
    Put("other", "x");
    // NUMBO.cfx matches the existing numbo.cfx, so the rename must fail with 5. A plain POSIX
    // rename would create a second file under the new spelling, or silently replace one spelled
    // the same.
    EXPECT_EQ(ErrorOf([] { pc::files::Rename("other", "NUMBO.cfx"); }), 5);
    EXPECT_EQ(Get("numbo.cfx"), "new");
    EXPECT_EQ(ErrorOf([] { pc::files::Erase("nothing"); }), 2);
    EXPECT_EQ(ErrorOf([] { pc::files::Rename("nothing", "else"); }), 2);
}

TEST_F(Files, OpeningDirectoryOrMissingFileFailsAtOpen) {
    // POSIX lets a directory be opened for reading and fails only at the read, so a successful
    // open is not enough to accept a name.
    fs::create_directory("numbo.cfg");
    pc::files::RecordFile records(117);
    EXPECT_EQ(records.TryOpenRead("NUMBO.CFG"), 5);
    EXPECT_FALSE(records.IsOpen());
    EXPECT_EQ(records.TryOpenRead("absent"), 2);
    pc::files::TextFile text;
    EXPECT_EQ(text.TryOpenRead("numbo.cfg"), 5);
    EXPECT_EQ(ErrorOf([&] { text.Create("numbo.cfg"); }), 5);
    EXPECT_EQ(ErrorOf([&] { text.Append("Numbo.cfg"); }), 5);
    EXPECT_EQ(ErrorOf([&] { records.Create("numbo.cfg"); }), 5);
    EXPECT_EQ(ErrorOf([&] { text.OpenRead("absent"); }), 2);
    // Append needs an existing file: it reports 2 and, as the next check shows, does not create
    // one.
    EXPECT_EQ(ErrorOf([&] { text.Append("absent"); }), 2);
    EXPECT_FALSE(fs::exists("absent"));
}

// A link planted under the name of a file to be created or appended to (in a
// shared folder anybody may make one) is not written through: its target
// stays as it was.
TEST_F(Files, WritingNeverGoesThroughALink) {
    Put("elsewhere", "precious");
    fs::create_symlink("elsewhere", "numbo.cfg.new");
    // This link dangles. An ordinary creating open would follow it and make the file nowhere,
    // which the last check rules out.
    fs::create_symlink("nowhere", "Progress");
    pc::files::RecordFile records(3);
    EXPECT_EQ(ErrorOf([&] { records.Create("NUMBO.CFG.NEW"); }), 5);
    pc::files::TextFile text;
    EXPECT_EQ(ErrorOf([&] { text.Create("numbo.cfg.new"); }), 5);
    EXPECT_EQ(ErrorOf([&] { text.Create("Progress"); }), 5);
    // Removes the link itself, not what it points to, so the name can be reused for a link to an
    // existing file.
    fs::remove("Progress");
    fs::create_symlink("elsewhere", "Progress");
    EXPECT_EQ(ErrorOf([&] { text.Append("PROGRESS"); }), 5);
    EXPECT_EQ(Get("elsewhere"), "precious");
    EXPECT_FALSE(fs::exists("nowhere"));
}

TEST_F(Files, ANamedPipeIsRefusedAtOpenInsteadOfWaiting) {
    // An ordinary open of a pipe for reading blocks until a writer appears, so an error here shows
    // up as a hanging test rather than a wrong code.
    ASSERT_EQ(mkfifo("Progress", 0644), 0);
    pc::files::TextFile text;
    EXPECT_EQ(text.TryOpenRead("progress"), 5);
    EXPECT_EQ(ErrorOf([&] { text.Append("Progress"); }), 5);
    EXPECT_EQ(ErrorOf([&] { text.Create("PROGRESS"); }), 5);
    pc::files::RecordFile records(117);
    EXPECT_EQ(records.TryOpenRead("Progress"), 5);
    EXPECT_TRUE(fs::is_fifo("Progress"));
}

TEST_F(Files, RuntimeErrorMessageNamesThePlace) {
    testing::internal::CaptureStderr();
    pc::files::TextFile text;
    EXPECT_EQ(ErrorOf([&] { text.OpenRead("numbo.hlp"); }), 2);
    // ErrorOf only reads the exit code, so the message must already have been written by the time
    // the exception reaches it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Runtime error 2 at opening numbo.hlp\n");
}

TEST_F(Files, ReadLineEndsAndCutAt255) {
    const std::string longLine(300, 'x');
    // Mixes CR LF, lone LF and lone CR. After the CR that ends "mac" comes an ordinary character,
    // which must stay as the start of the next line.
    Put("t.txt", "dos\r\nunix\nmac\rlast-no-end" + std::string("\r\n") + longLine + "\r\nafter\r\n\r\n");
    pc::files::TextFile text;
    text.OpenRead("T.TXT");
    EXPECT_EQ(text.ReadLine(), "dos");
    EXPECT_EQ(text.ReadLine(), "unix");
    EXPECT_EQ(text.ReadLine(), "mac");
    EXPECT_EQ(text.ReadLine(), "last-no-end");
    EXPECT_EQ(text.ReadLine(), std::string(255, 'x'));  // the rest of the line is skipped
    EXPECT_EQ(text.ReadLine(), "after");
    // The last CR LF is still unread and counts as one empty line, so the end is reached only
    // after that line is read.
    EXPECT_FALSE(text.Eof());
    EXPECT_EQ(text.ReadLine(), "");
    EXPECT_TRUE(text.Eof());
    text.Close();
}

TEST_F(Files, RecordEofCountsOnlyWholeRecords) {
    Put("r.dat", std::string(7, 'a') + std::string(7, 'b') + "ccc");  // two records and a partial tail
    pc::files::RecordFile records(7);
    ASSERT_EQ(records.TryOpenRead("R.dat"), 0);
    char buffer[7];
    EXPECT_FALSE(records.Eof());
    records.Read(buffer);
    EXPECT_EQ(std::string(buffer, 7), "aaaaaaa");
    records.Read(buffer);
    EXPECT_EQ(std::string(buffer, 7), "bbbbbbb");
    EXPECT_TRUE(records.Eof());
    // Three bytes are left, fewer than the record size of 7, so this read fails with 100 and does
    // not return a short record. After Close the same call gives 103 instead.
    EXPECT_EQ(ErrorOf([&] { records.Read(buffer); }), 100);
    records.Close();
    EXPECT_EQ(ErrorOf([&] { records.Read(buffer); }), 103);
}

TEST_F(Files, RecordWriteFlushAndRead) {
    pc::files::RecordFile out(3);
    out.Create("Data");
    // Write gets no length: the size 3 given to the constructor decides how much is taken, so the
    // literal's terminating zero is not written.
    out.Write("abc");
    out.Write("def");
    // The file is still open, so Get sees both records only because Flush has passed them on to
    // the system.
    out.Flush();
    EXPECT_EQ(Get("Data"), "abcdef");
    out.Close();
    pc::files::RecordFile in(3);
    ASSERT_EQ(in.TryOpenRead("data"), 0);
    char buffer[3];
    in.Read(buffer);
    in.Read(buffer);
    EXPECT_EQ(std::string(buffer, 3), "def");
    EXPECT_TRUE(in.Eof());
}

TEST_F(Files, WriteErrorIs101) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    pc::files::RecordFile out(4);
    // A character device must be accepted here, although directories, links and pipes are refused
    // by Create.
    out.Create("/dev/full");
    testing::internal::CaptureStderr();
    // Write and Flush share one body because a buffered write may not meet the full device until
    // the flush; the test accepts the error from either.
    EXPECT_EQ(ErrorOf([&] {
                  out.Write("abcd");
                  out.Flush();
              }),
              101);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Runtime error 101 at writing /dev/full\n");
}

// Uses no fixture, as it touches no files. Run turns each way a program can end here into an exit
// code: a plain return gives 0, Halt its argument, and a failed allocation 203 with a message.
TEST(Run, ExitCodesOfProgramEnds) {
    EXPECT_EQ(pc::Run([] {}), 0);
    EXPECT_EQ(pc::Run([] { pc::Halt(10); }), 10);
    testing::internal::CaptureStderr();
    EXPECT_EQ(pc::Run([] { throw std::bad_alloc(); }), 203);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Runtime error 203 at allocating memory\n");
}

}  // namespace
