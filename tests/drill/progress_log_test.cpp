// The "Progress" log as one drill writes it: start line, finish line, empty
// line; a log another program makes while the drill makes it; and a log
// that is gone by the time the drill finishes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "drill/program_state.h"
#include "drill/progress_log.h"
#include "engine_support.h"
#include "folder/append.h"
#include "platform/headless/headless_backend.h"
#include "platform/runtime.h"
#include "profile/student_record.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder as the program's current directory.
class ProgressLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::make_unique<testsupport::CurrentScratchFolder>("progress");
        machine_ = std::make_unique<enginetest::Machine>();
        drill::pupilName = "ANNA";
        drill::operationNumber = 1;
        drill::completedCount = 20;
        drill::errorCount = 3;
    }
    void TearDown() override {
        machine_.reset();
        dir_.reset();
    }

    static std::string ReadLog() {
        std::ifstream in("Progress", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::unique_ptr<enginetest::Machine> machine_;
    std::unique_ptr<testsupport::CurrentScratchFolder> dir_;
};

TEST_F(ProgressLogTest, StartAndFinishLinesGoToOneFile) {
    drill::WriteStartLine();
    drill::FinishDrill();
    const std::string log = ReadLog();
    EXPECT_EQ(log.substr(0, log.find("\r\n")), "ANNA : Addition [0/9/0/9/100/0/5/2] at 9:00:00 on 1992/01/15");
    EXPECT_NE(log.find("\r\n   finished  20 problems at 9:00:"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 4), "\r\n\r\n");
}

// Another program (numbo-server, or a drill at another machine) makes the
// log just after this drill found none and before it makes one: the host's
// second look into the folder (the first is the drill's search for the log)
// is that moment.
class OtherAppenderHost : public pc::headless::HeadlessBackend {
public:
    explicit OtherAppenderHost(std::function<void()> meanwhile)
        : HeadlessBackend({}, {}), meanwhile_(std::move(meanwhile)) {}
    void FolderNeeded() override {
        if (++looks == 2) meanwhile_();
    }
    int looks = 0;

private:
    std::function<void()> meanwhile_;
};

TEST_F(ProgressLogTest, ALogAnotherProgramMakesMeanwhileKeepsItsLines) {
    const std::string start = "ANNA : Addition [0/9/0/9/100/0/5/2] at 9:00:00 on 1992/01/15\r\n";
    std::thread finisher;
    const struct {
        const char* what;
        std::function<void()> meanwhile;
    } cases[] = {
        {"it appends a line as numbo-server does",
         [] {
             const folder::Appended appended = folder::AppendLines(AT_FDCWD, "Progress", "PAGE LINE\r\n",
                                                                   std::chrono::milliseconds(2000),
                                                                   folder::Missing::kCreate);
             ASSERT_FALSE(appended.error) << appended.error.message();
         }},
        // The drill must wait for the appenders' lock, or its line lands
        // inside the other one.
        {"it holds the appenders' lock while it writes its line",
         [&finisher] {
             const int fd = ::open("Progress", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
             ASSERT_EQ(::write(fd, "PAGE ", 5), 5);
             finisher = std::thread([fd] {
                 std::this_thread::sleep_for(std::chrono::milliseconds(200));
                 EXPECT_EQ(::write(fd, "LINE\r\n", 6), 6);
                 ::close(fd);
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove("Progress", ignored);
        OtherAppenderHost host(c.meanwhile);
        pc::Attach(&host);
        drill::WriteStartLine();
        pc::Attach(machine_->backend.get());
        if (finisher.joinable()) finisher.join();
        ASSERT_GE(host.looks, 2);
        EXPECT_EQ(ReadLog(), "PAGE LINE\r\n" + start);
    }
}

// The siren sounds when any operation of the drill sounds; settings from a
// foreign file count as the nearest level (below 0 Silent, above 3 Annoy).
TEST_F(ProgressLogTest, TheSirenSoundsWhenAnyOperationOfTheDrillSounds) {
    const struct {
        int drill;
        std::int16_t sounds[4];
        bool siren;
    } cases[] = {
        {5, {2, 0, 0, 0}, true},        {5, {0, 0, 3, 3}, false},   {1, {1, 0, 0, 0}, true},
        {5, {-5, 2, 0, 0}, true},       {5, {-1, -1, 3, 3}, false}, {5, {256, 256, 0, 0}, true},
        {7, {-32768, -1, -1, 1}, true}, {6, {3, 3, -3, -3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "drill " << c.drill << " sounds " << c.sounds[0] << "/" << c.sounds[1]
                                          << "/" << c.sounds[2] << "/" << c.sounds[3]);
        machine_.reset();  // detaches the old machine before the new one attaches
        machine_ = std::make_unique<enginetest::Machine>();
        drill::operationNumber = static_cast<std::int16_t>(c.drill);
        for (int op = 0; op < 4; ++op) drill::workingProfile[op].sound = c.sounds[op];
        drill::WriteStartLine();
        drill::FinishDrill();
        const std::vector<int> tones = enginetest::Tones(*machine_->backend);
        const bool siren = !tones.empty() && tones.front() == 2050;
        EXPECT_EQ(siren, c.siren);
    }
    drill::workingProfile = profile::DefaultProfile();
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
