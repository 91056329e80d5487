// Key delivery of the virtual PC: scripted presses, waits, snapshots and
// type-ahead as the program looks at the keyboard.
#include <string>
#include <vector>

#include "platform/close_request.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/speaker.h"
#include "tests/support/machine.h"

namespace {

using Machine = testsupport::MachineTest;
using pc::headless::ParseKeyScript;
using pc::headless::ScriptCommand;
using pc::headless::ScriptError;
using Names = std::vector<std::string>;

class KeyDelivery : public Machine {};

TEST_F(KeyDelivery, PlainPressesComeOneAtATimeOnLooks) {
    Boot("type AB\nkey F1 Enter\n");
    EXPECT_TRUE(pc::kbd::BufferEmpty());  // nothing before the first look
    EXPECT_TRUE(pc::kbd::KeyPressed());
    EXPECT_TRUE(pc::kbd::KeyPressed());  // a look with a key waiting delivers nothing more
    EXPECT_EQ(pc::kbd::ReadKey(), 'A');
    EXPECT_TRUE(pc::kbd::BufferEmpty());
    EXPECT_EQ(pc::kbd::ReadKey(), 'B');
    EXPECT_EQ(pc::kbd::ReadKey(), 0);  // extended key: 0 then the scan code
    EXPECT_EQ(pc::kbd::ReadKey(), pc::kbd::kF1);
    EXPECT_EQ(pc::kbd::ReadKey(), 13);
    EXPECT_EQ(backend().ElapsedMs(), 0);
}

TEST_F(KeyDelivery, DiscardIsNotALookSoNoPressIsLost) {
    Boot("type XY\n");
    pc::kbd::DiscardKeys();
    EXPECT_EQ(pc::kbd::ReadKey(), 'X');
    pc::kbd::DiscardKeys();
    EXPECT_EQ(pc::kbd::ReadKey(), 'Y');
}

TEST_F(KeyDelivery, ScriptEndedWhileBlockingEndsWith90AndFinalSnapshot) {
    Boot("type A\n");
    EXPECT_EQ(pc::kbd::ReadKey(), 'A');
    EXPECT_FALSE(pc::kbd::KeyPressed());  // polling past the end is allowed
    try {
        pc::kbd::ReadKey();
        FAIL() << "ReadKey returned after the script ended";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 90);
    }
    EXPECT_EQ(backend().SnapshotNames(), Names{"final"});
}

TEST_F(KeyDelivery, WaitCountsFromFirstLookAndPollsSeeNothingUntilDue) {
    Boot("wait 500\ntype Q\n");
    pc::Delay(1000);  // time before the first look does not count
    EXPECT_FALSE(pc::kbd::KeyPressed());
    pc::Delay(499);
    EXPECT_FALSE(pc::kbd::KeyPressed());
    pc::Delay(1);
    EXPECT_TRUE(pc::kbd::KeyPressed());
    EXPECT_EQ(pc::kbd::ReadKey(), 'Q');
    EXPECT_EQ(backend().ElapsedMs(), 1500);
}

TEST_F(KeyDelivery, BlockingReadMovesClockToTheDeadline) {
    Boot("type A\nwait 700\ntype B\n");
    EXPECT_EQ(pc::kbd::ReadKey(), 'A');
    pc::Delay(200);
    EXPECT_FALSE(pc::kbd::KeyPressed());  // the wait starts here, at 200
    pc::Delay(100);
    EXPECT_EQ(pc::kbd::ReadKey(), 'B');
    EXPECT_EQ(backend().ElapsedMs(), 900);
}

TEST_F(KeyDelivery, SnapWaitsForALookWithNoKeyWaiting) {
    Boot("type A\nsnap one\ntype B\nsnap two\n");
    EXPECT_TRUE(pc::kbd::KeyPressed());  // A delivered
    EXPECT_TRUE(pc::kbd::KeyPressed());  // A still waiting: no snapshot yet
    EXPECT_TRUE(backend().SnapshotNames().empty());
    EXPECT_EQ(pc::kbd::ReadKey(), 'A');
    EXPECT_TRUE(pc::kbd::KeyPressed());  // snapshot, then B
    EXPECT_EQ(backend().SnapshotNames(), Names{"one"});
    EXPECT_EQ(pc::kbd::ReadKey(), 'B');
    EXPECT_FALSE(pc::kbd::KeyPressed());
    EXPECT_EQ(backend().SnapshotNames(), (Names{"one", "two"}));
}

TEST_F(KeyDelivery, AheadPressesArriveRightAfterThePreviousCommand) {
    Boot("ahead type 12\ntype A\nahead key Esc\nwait 100\nahead type Z\ntype B\n");
    // Leading type-ahead is in the buffer before the program looks.
    EXPECT_FALSE(pc::kbd::BufferEmpty());
    pc::kbd::DiscardKeys();  // and is lost to a discard, as typed-ahead keys are
    EXPECT_EQ(pc::kbd::ReadKey(), 'A');
    EXPECT_EQ(pc::kbd::ReadKey(), 27);  // pushed together with A
    pc::Delay(30);
    EXPECT_FALSE(pc::kbd::KeyPressed());  // wait pending: Z not yet
    EXPECT_EQ(pc::kbd::ReadKey(), 'Z');   // wait done at 130, Z at once
    EXPECT_EQ(backend().ElapsedMs(), 130);
    EXPECT_EQ(pc::kbd::ReadKey(), 'B');
}

TEST_F(KeyDelivery, TimeLimitEndsWith91) {
    pc::headless::Options options;
    options.maxMs = 1000;
    Boot("wait 5000\ntype A\n", options);
    pc::Delay(1000);  // exactly at the limit is still fine
    try {
        pc::kbd::ReadKey();
        FAIL() << "no time limit";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 91);
    }
    EXPECT_EQ(backend().SnapshotNames(), Names{"final"});
}

TEST_F(KeyDelivery, SnapWaitsNumberLongDelays) {
    pc::headless::Options options;
    options.snapWaitsMs = 100;
    Boot("", options);
    pc::Delay(99);
    pc::Delay(100);
    pc::Delay(5000);
    EXPECT_EQ(backend().SnapshotNames(), (Names{"wait-001", "wait-002"}));
    EXPECT_EQ(backend().ElapsedMs(), 5199);
}

int ExitCodeOfRead() {
    try {
        pc::kbd::ReadKey();
    } catch (const pc::ProgramExit& e) {
        return e.code;
    }
    return -1;
}

// Asks as a program does: reads one key, Esc ends the program.
bool AskByReadingAKey() { return pc::kbd::ReadKey() == pc::kbd::kEsc; }

TEST_F(KeyDelivery, CloseRequestsEndTheProgramUnlessItsHandlerSaysGoOn) {
    Boot("close\n");
    EXPECT_EQ(ExitCodeOfRead(), 0);
    EXPECT_EQ(backend().SnapshotNames(), Names{"final"});

    // The handler reads the script's next keys itself; a second request while
    // it asks is ignored, and its answer decides.
    pc::SetCloseRequestHandler(AskByReadingAKey);
    Boot("close\nclose\ntype x\ntype y\nclose\nkey Esc\n");
    EXPECT_EQ(pc::kbd::ReadKey(), 'y');
    EXPECT_EQ(ExitCodeOfRead(), 0);
    pc::SetCloseRequestHandler(nullptr);
}

TEST(KeyScript, ParsesEveryCommandForm) {
    const auto script = ParseKeyScript(
        "# comment\n\ntype a b\r\nkey Ctrl-PgUp 0x1b space\nwait 250\nsnap menu-1\nahead key Del\ntype \xC3\xA9\n",
        "k");
    ASSERT_EQ(script.size(), 10u);
    EXPECT_EQ(script[0].bytes, std::vector<std::uint8_t>{'a'});
    EXPECT_EQ(script[1].bytes, std::vector<std::uint8_t>{' '});
    EXPECT_EQ(script[2].bytes, std::vector<std::uint8_t>{'b'});  // the CR of a CR LF line is not typed
    EXPECT_EQ(script[3].bytes, (std::vector<std::uint8_t>{0, 132}));
    EXPECT_EQ(script[4].bytes, std::vector<std::uint8_t>{0x1B});
    EXPECT_EQ(script[5].bytes, std::vector<std::uint8_t>{' '});
    EXPECT_EQ(script[6].kind, ScriptCommand::Kind::Wait);
    EXPECT_EQ(script[6].waitMs, 250);
    EXPECT_EQ(script[7].kind, ScriptCommand::Kind::Snap);
    EXPECT_EQ(script[7].name, "menu-1");
    EXPECT_TRUE(script[8].ahead);
    EXPECT_EQ(script[8].bytes, (std::vector<std::uint8_t>{0, 83}));
    EXPECT_EQ(script[9].bytes, std::vector<std::uint8_t>{0x82});  // é in code page 437
    EXPECT_EQ(script[9].line, 8);
}

TEST(KeyScript, ErrorsNameFileAndLine) {
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"type A\npress B\n", 2},
        {"key Enter Return\n", 1},
        {"\n\nwait soon\n", 3},
        {"wait -5\n", 1},
        {"wait\n", 1},
        {"snap\n", 1},
        {"snap a/b\n", 1},
        {"ahead wait 5\n", 1},
        {"key\n", 1},
        {"type\n", 1},
        {"key 0x1\n", 1},
        {"type \xE2\x82\xAC\n", 1},
        {"close now\n", 1},
        {"ahead close\n", 1},
    };
    for (const Case& c : cases) {
        try {
            ParseKeyScript(c.text, "run.keys");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line, c.line) << c.text;
            EXPECT_EQ(e.Message().rfind("run.keys:" + std::to_string(c.line) + ": ", 0), 0u) << e.Message();
        }
    }
}

}  // namespace
