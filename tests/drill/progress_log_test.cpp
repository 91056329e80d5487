// The "Progress" log as one drill writes it: start line, finish line, empty
// line; and a log that is gone by the time the drill finishes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "drill/program_state.h"
#include "drill/progress_log.h"
#include "engine_support.h"
#include "platform/runtime.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder as the program's current directory.
class ProgressLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "numbo-progress-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
        machine_ = std::make_unique<enginetest::Machine>();
        drill::pupilName = "ANNA";
        drill::operationNumber = 1;
        drill::completedCount = 20;
        drill::errorCount = 3;
    }
    void TearDown() override {
        machine_.reset();
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    static std::string ReadLog() {
        std::ifstream in("Progress", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::unique_ptr<enginetest::Machine> machine_;
    fs::path previous_;
    fs::path dir_;
};

TEST_F(ProgressLogTest, StartAndFinishLinesGoToOneFile) {
    drill::WriteStartLine();
    drill::FinishDrill();
    const std::string log = ReadLog();
    EXPECT_EQ(log.substr(0, log.find("\r\n")), "ANNA : Addition [0/9/0/9/100/0/5/2] at 9:00:00 on 1992/01/15");
    EXPECT_NE(log.find("\r\n   finished  20 problems at 9:00:"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 4), "\r\n\r\n");
}

// A log removed while the drill runs is not made anew for the finish line:
// the program ends with run-time error 2, as it does for any log it cannot
// open for appending.
TEST_F(ProgressLogTest, LogRemovedDuringTheDrillEndsWithRuntimeError2) {
    drill::WriteStartLine();
    ASSERT_TRUE(fs::remove("Progress"));
    int code = 0;
    try {
        drill::FinishDrill();
    } catch (const pc::ProgramExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, pc::kFileNotFound);
    EXPECT_FALSE(fs::exists("Progress"));
}

}  // namespace
