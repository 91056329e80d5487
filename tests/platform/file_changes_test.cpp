// What a host learns of the program's file changes (the browser stores each
// one as it is told), and what happens when it cannot store one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/headless/headless_backend.h"
#include "platform/runtime.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Kind = pc::FileChange::Kind;

// A virtual PC whose host writes down every change it is told of.
class RecordingHost : public pc::headless::HeadlessBackend {
public:
    RecordingHost() : HeadlessBackend({}, {}) {}
    // The line is added to `told` before the answer is given, so a change the host refuses is
    // still counted.
    bool FileChanged(const pc::FileChange& change) override {
        std::string line;
        switch (change.kind) {
            case Kind::Written: line = "written " + change.name; break;
            // `appendedAt` is the offset where the new bytes begin: after "start" and its two-byte
            // line end that is 5 + 2 = 7.
            case Kind::Appended: line = "appended " + change.name + " at " + std::to_string(change.appendedAt); break;
            case Kind::Erased: line = "erased " + change.name; break;
            case Kind::Renamed: line = "renamed " + change.from + " to " + change.name; break;
        }
        told.push_back(line);
        return storing;
    }
    std::vector<std::string> told;
    bool storing = true;
};

class FileChanges : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::make_unique<testsupport::CurrentScratchFolder>("changes");
        pc::Attach(&host);
    }
    void TearDown() override {
        pc::Attach(nullptr);
        dir_.reset();
    }
    template <typename F>
    static int ErrorOf(F body) {
        try {
            body();
        } catch (const pc::ProgramExit& e) {
            return e.code;
        }
        return 0;
    }
    RecordingHost host;

private:
    std::unique_ptr<testsupport::CurrentScratchFolder> dir_;
};

TEST_F(FileChanges, TheHostLearnsOfEachCompletedChangeOnly) {
    {
        pc::files::TextFile log;
        log.Create("Progress");
        log.WriteLine("start");
        EXPECT_TRUE(host.told.empty()) << "told before the file was closed";
        log.Close();
        log.Append("PROGRESS");  // the existing file, whatever the case
        log.WriteLine("finish");
        log.Close();
        // Opening to read and closing again must add no line to `told`.
        log.OpenRead("Progress");
        log.ReadLine();
        log.Close();
    }
    {
        pc::files::RecordFile list(4);
        list.Create("numbo.cfg.new");
        list.Write("abcd");
        // The flush must not be reported separately: Create, Write, Flush and Close together give
        // the single line "written numbo.cfg.new".
        list.Flush();
        list.Close();
        ASSERT_EQ(list.TryOpenRead("numbo.cfg.new"), 0);
        list.Close();
    }
    EXPECT_EQ(pc::files::MoveOver("numbo.cfg.new", "numbo.cfg"), 0);
    // The names are given in other letters on purpose; the host must be told the name as it stands
    // on disk, "numbo.cfg".
    pc::files::Rename("NUMBO.CFG", "old.cfg");
    pc::files::Erase("OLD.CFG");
    EXPECT_EQ(host.told, (std::vector<std::string>{
                             "written Progress",
                             "appended Progress at 7",
                             "written numbo.cfg.new",
                             "renamed numbo.cfg.new to numbo.cfg",
                             "renamed numbo.cfg to old.cfg",
                             "erased old.cfg",
                         }));
}

// A log made for appending is a new file to the host when this program made
// it, and an append when another program had made it first: the browser
// stores the one whole and adds the other's lines to what it has.
TEST_F(FileChanges, ALogMadeForAppendingIsNewOnlyWhenThisProgramMadeIt) {
    pc::files::TextFile log;
    log.CreateForAppending("Progress");
    log.WriteLine("start");
    log.Close();
    log.CreateForAppending("PROGRESS");  // there by now: appended, whatever the case
    log.WriteLine("finish");
    log.Close();
    log.OpenRead("Progress");
    EXPECT_EQ(log.ReadLine(), "start");
    EXPECT_EQ(log.ReadLine(), "finish");
    log.Close();
    EXPECT_EQ(host.told, (std::vector<std::string>{"written Progress", "appended Progress at 7"}));
}

TEST_F(FileChanges, AChangeTheHostCannotStoreEndsTheProgramWithError101) {
    host.storing = false;
    testing::internal::CaptureStderr();
    // The error comes out of Close, since a change is not told before that.
    EXPECT_EQ(ErrorOf([] {
                  pc::files::TextFile log;
                  log.Create("Progress");
                  log.WriteLine("start");
                  log.Close();
              }),
              101);
    // "Progress" is still in the folder although the host refused it; otherwise the move would
    // fail with a returned error and never reach the host.
    EXPECT_EQ(ErrorOf([] { pc::files::MoveOver("Progress", "numbo.cfg"); }), 101);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Runtime error 101 at writing Progress\nRuntime error 101 at renaming Progress to numbo.cfg\n");
    // One report per operation: unwinding `log` after the error must not tell the host a second
    // time.
    EXPECT_EQ(host.told.size(), 2u);
}

// Lines appended beside the program's work (the drill's Answers) reach the
// host like an append of Progress, from where they start; a host that cannot
// store them never ends the program, and the lines stay in the folder.
TEST_F(FileChanges, AppendedLinesReachTheHostAndItsRefusalEndsNothing) {
    EXPECT_EQ(pc::files::AppendLines("Answers", "one\r\n", 0), 0);
    host.storing = false;
    EXPECT_EQ(ErrorOf([] { EXPECT_EQ(pc::files::AppendLines("ANSWERS", "two\r\nthree\r\n", 0), 0); }), 0);
    EXPECT_EQ(host.told, (std::vector<std::string>{"appended Answers at 0", "appended Answers at 5"}));
    std::ifstream in("Answers", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "one\r\ntwo\r\nthree\r\n");
}

TEST_F(FileChanges, AFailedMoveTellsNothing) {
    // A move that fails on disk comes back as a nonzero result, whereas a host that cannot store
    // the change ends the program.
    EXPECT_NE(pc::files::MoveOver("missing", "numbo.cfg"), 0);
    EXPECT_TRUE(host.told.empty());
}

// A host that keeps the folder elsewhere fills it only when the program first
// looks into it (the browser's storage): every file operation must ask for the
// folder before it looks, or it would miss the stored files, or make a second
// file beside one of the same name in other letters.
class FillingHost : public pc::headless::HeadlessBackend {
public:
    FillingHost() : HeadlessBackend({}, {}) {}
    // Fills the folder once. Without the flag a later call would write "Numbo.cfg" again, even
    // after an erase or a rename. The path is relative, so the current folder must already be the
    // test's own.
    void FolderNeeded() override {
        if (filled) return;
        filled = true;
        std::ofstream("Numbo.cfg") << "stored\n";
    }
    bool filled = false;
};

TEST(FolderNeeded, EveryFileOperationFindsTheFilledFolder) {
    struct Case {
        const char* what;
        std::function<bool()> sees;  // true when the operation found the stored file
    };
    const Case cases[] = {
        {"Exists", [] { return pc::files::Exists("NUMBO.CFG"); }},
        {"Resolve", [] { return pc::files::Resolve("numbo.cfg") == "Numbo.cfg"; }},
        {"TextFile::TryOpenRead",
         [] {
             pc::files::TextFile f;
             return f.TryOpenRead("numbo.cfg") == 0 && f.ReadLine() == "stored";
         }},
        {"RecordFile::TryOpenRead",
         [] {
             pc::files::RecordFile f(3);
             return f.TryOpenRead("NUMBO.CFG") == 0;
         }},
        {"TextFile::Append",
         [] {
             pc::files::TextFile f;
             f.Append("numbo.cfg");  // run-time error 2 when the file is missing
             f.WriteLine("more");
             f.Close();
             return true;
         }},
        {"TextFile::Create",
         [] {
             pc::files::TextFile f;
             f.Create("NUMBO.CFG");
             f.Close();
             return !fs::exists("NUMBO.CFG") || fs::equivalent("NUMBO.CFG", "Numbo.cfg");
         }},
        {"Erase",
         [] {
             pc::files::Erase("numbo.cfg");
             return !fs::exists("Numbo.cfg");
         }},
        {"Rename",
         [] {
             pc::files::Rename("numbo.cfg", "numbo.cfx");
             return fs::exists("numbo.cfx");
         }},
        {"MoveOver", [] { return pc::files::MoveOver("Numbo.cfg", "numbo.cfx") == 0; }},
    };
    for (const Case& c : cases) {
        const testsupport::CurrentScratchFolder dir("filling");
        FillingHost host;
        pc::Attach(&host);
        bool seen = false;
        try {
            seen = c.sees();
        } catch (const pc::ProgramExit& e) {
            ADD_FAILURE() << c.what << " ended the program with " << e.code;
        }
        EXPECT_TRUE(host.filled) << c.what << " never asked for the folder";
        EXPECT_TRUE(seen) << c.what << " did not find the stored file";
        pc::Attach(nullptr);
    }
}

}  // namespace
