// The runner's command line: the paths that end before a program starts.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The code is -1 when the process did not exit by itself, for example when a signal ended it, so
// it can't be mistaken for a real exit status.
struct Outcome {
    int code;
    std::string errors;
};

// The shell splits args into words, so a caller must put single quotes around any path in it.
// Standard input is empty and standard output is thrown away; only standard error is kept. Its
// file lives in a scratch folder of this call, and is read into a string before that folder goes
// out of scope.
Outcome RunHeadless(const std::string& args) {
    const testsupport::ScratchFolder scratch("cli-errors");
    const fs::path errFile = scratch / "stderr";
    const std::string command = std::string("'") + NUMBO_HEADLESS + "' " + args + " </dev/null >/dev/null 2>'" +
                                errFile.string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(errFile);
    std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, errors};
}

class RunnerCli : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = std::make_unique<testsupport::ScratchFolder>("cli");
        dir_ = scratch_->path();
    }
    void TearDown() override { scratch_.reset(); }
    // The stream is a temporary, so the file is closed and on disk before the path is handed out.
    // A second call in one test overwrites the first script.
    std::string Keys(const std::string& text) {
        const fs::path path = dir_ / "run.keys";
        std::ofstream(path) << text;
        return path.string();
    }
    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    fs::path dir_;
};

TEST_F(RunnerCli, ScriptErrorNamesFileAndLineAndExits2) {
    const std::string keys = Keys("type ANNA\nkey Enter\n\nkey Escape\n");
    const fs::path out = dir_ / "out";
    const Outcome r = RunHeadless("drill --keys '" + keys + "' --out '" + out.string() + "'");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.errors, keys + ":4: unknown key 'Escape'\n");
    EXPECT_FALSE(fs::exists(out / "final.txt"));  // the program never started
}

TEST_F(RunnerCli, BadArgumentsGiveUsageAndExit2) {
    const char* cases[] = {
        "",
        "arcade",
        "drill --graphics maybe",
        "drill --start '1992-13-01 09:00:00'",
        "drill --start 1992-01-15",
        "drill --max-ms lots",
        "drill --snap-waits",
        "drill --png-text 640",
        "drill --png-text 0x480",
        "drill --png-text 640x480x2",
        "drill --colour red",
        "drill --keys /nonexistent/run.keys",
    };
    // The empty string runs the program with no arguments at all.
    for (const char* args : cases) {
        const Outcome r = RunHeadless(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(r.errors.find("numbo-headless"), std::string::npos) << args << ": " << r.errors;
    }
}

}  // namespace
