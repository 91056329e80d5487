// What a host learns of the program's file changes (the browser stores each
// one as it is told), and what happens when it cannot store one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/headless/headless_backend.h"
#include "platform/runtime.h"

namespace {

namespace fs = std::filesystem;
using Kind = pc::FileChange::Kind;

// A virtual PC whose host writes down every change it is told of.
class RecordingHost : public pc::headless::HeadlessBackend {
public:
    RecordingHost() : HeadlessBackend({}, {}) {}
    bool FileChanged(const pc::FileChange& change) override {
        std::string line;
        switch (change.kind) {
            case Kind::Written: line = "written " + change.name; break;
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
        old_ = fs::current_path();
        char pattern[] = "/tmp/numbo-changes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
        pc::Attach(&host);
    }
    void TearDown() override {
        pc::Attach(nullptr);
        fs::current_path(old_);
        fs::remove_all(dir_);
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
    fs::path old_, dir_;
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
        log.OpenRead("Progress");
        log.ReadLine();
        log.Close();
    }
    {
        pc::files::RecordFile list(4);
        list.Create("numbo.cfg.new");
        list.Write("abcd");
        list.Flush();
        list.Close();
        ASSERT_EQ(list.TryOpenRead("numbo.cfg.new"), 0);
        list.Close();
    }
    EXPECT_EQ(pc::files::MoveOver("numbo.cfg.new", "numbo.cfg"), 0);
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

TEST_F(FileChanges, AChangeTheHostCannotStoreEndsTheProgramWithError101) {
    host.storing = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ErrorOf([] {
                  pc::files::TextFile log;
                  log.Create("Progress");
                  log.WriteLine("start");
                  log.Close();
              }),
              101);
    EXPECT_EQ(ErrorOf([] { pc::files::MoveOver("Progress", "numbo.cfg"); }), 101);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Runtime error 101 at writing Progress\nRuntime error 101 at renaming Progress to numbo.cfg\n");
    EXPECT_EQ(host.told.size(), 2u);
}

TEST_F(FileChanges, AFailedMoveTellsNothing) {
    EXPECT_NE(pc::files::MoveOver("missing", "numbo.cfg"), 0);
    EXPECT_TRUE(host.told.empty());
}

}  // namespace
