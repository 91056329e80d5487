/*
 * Runs the whole drill program from scripted keys and checks what it leaves behind: exit code,
 * Progress log, text screens and a picture of the board. A test first writes a roster into a
 * classroom folder, then runs the program with a script that signs on as anna, and only then reads
 * the log or the snapshots the script took under names such as "menu". Rows are indexed from 0,
 * while the columns given to Cells count from 1.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "png_read.h"
#include "tests/support/classroom.h"
#include "tests/support/records.h"

namespace {

using testsupport::Cells;
using testsupport::Classroom;

// Splits the log at CR LF and keeps empty lines, so one finished drill gives three entries: the
// start line, the finish line and an empty one. Text after the last CR LF fails the check at the
// end.
std::vector<std::string> LogLines(const Classroom& room) {
    std::vector<std::string> lines;
    const std::string log = room.ReadFile("Progress");
    std::size_t start = 0;
    for (std::size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(log.substr(start, end - start));
    }
    EXPECT_EQ(start, log.size()) << "every line ends in CR LF";
    return lines;
}

// ANNA: Addition in sorted order, so the problems are 0+0, 1+0, ... 9+0.
Classroom& SortedAdditionRoom(Classroom& room, std::int16_t total, std::int16_t range1Low = 0,
                              std::int16_t range2Low = 0) {
    auto anna = testsupport::Pupil("ANNA");
    // The values stand in the order the start line prints them: with a total of 10 it shows
    // [0/9/0/9/10/1/5/2].
    anna.profile[0] = {range1Low, 9, range2Low, 9, total, 1, 5, 2};
    // A zero total makes the menu refuse Subtraction, which the refusal and sign-on tests rely on.
    anna.profile[1].total = 0;
    room.WriteFile("numbo.cfg", testsupport::RosterBytes({anna}));
    return room;
}

// Signs on first, so the lines a test passes begin at the menu. Each one is a command of its own
// in the script.
std::string Keys(std::initializer_list<const char*> lines) {
    std::string s = "type anna\nkey Enter\n";
    for (const char* line : lines) s += std::string(line) + "\n";
    return s;
}

TEST(Drill, WholeDrillWithAWrongAnswerAndATimeoutIsLogged) {
    Classroom room;
    SortedAdditionRoom(room, 10);
    // The first 1 picks Addition and 0 answers 0+0. The 5 is wrong for 1+0 and the next 1 puts it
    // right. The wait lets the timer run out on 2+0, the 2 answers its retry, and 3 to 9 finish
    // the ten problems. One mistake and one timeout make the 2 repeats logged below.
    const std::string keys = Keys({"type 1", "type 0", "type 5", "snap hint", "type 1", "wait 6000", "type 2",
                                   "type 3", "type 4", "type 5", "type 6", "type 7", "type 8", "type 9", "snap menu",
                                   "key Esc"});
    ASSERT_EQ(room.Run("drill", keys, {"--snap-waits", "5000"}), 0) << room.Stderr();

    const auto log = LogLines(room);
    ASSERT_EQ(log.size(), 3u);
    // Sign-on and menu take no time; the announcement takes 5.945 s.
    EXPECT_EQ(log[0], "ANNA : Addition [0/9/0/9/10/1/5/2] at 9:00:05 on 1992/01/15");
    EXPECT_TRUE(
        std::regex_match(log[1],
                         std::regex(
                             R"(   finished  10 problems at 9:00:\d\d with   2   repeats   ELAPSED TIME= \d+ sec)")))
        << log[1];
    EXPECT_EQ(log[2], "");

    // The congratulation window during its five-second wait, in 40 columns.
    const auto done = room.Rows("wait-001");
    EXPECT_EQ(room.Header("wait-001").substr(0, 10), "text 40x25");
    EXPECT_EQ(Cells(done[6], 12, 17), " CONGRATULATIONS ");
    EXPECT_NE(done[11].find("You Completed 10 Problems"), std::string::npos);
    EXPECT_NE(done[12].find("With  2 Errors"), std::string::npos);
    EXPECT_NE(room.Rows("menu")[12].find("Choose an Action"), std::string::npos);

    // The board after a wrong answer to problem 1 (1+0), with the retry's bar full.
    struct Spot {
        int x, y;
        std::uint32_t rgb;
        const char* what;
    };
    // Cards stand 30 pixels apart, so x = 7, 37 and 67 meet the outlines of a completed, a current
    // and a waiting card. The label spot lies inside the dot, so it is magenta only if the label
    // is drawn over the dot.
    const Spot spots[] = {
        {7, 5, 0xAA5500, "card 0 outline: completed, brown"},
        {31, 12, 0x000000, "card 0 box: completed, black"},
        {37, 5, 0xAA5500, "card 1 outline: current, brown"},
        {61, 12, 0x00AA00, "card 1 box: current, green"},
        {67, 5, 0x00AA00, "card 2 outline: still to do, green"},
        {91, 12, 0x000000, "card 2 box: still to do, black"},
        {285, 108, 0x55FFFF, "hint dot of 1+0 (centre 285,100): light cyan"},
        {284, 97, 0xAA00AA, "its label 1: magenta, inside the dot"},
        {60, 200, 0xAA00AA, "hint area: magenta"},
        {11, 51, 0xAA5500, "hint frame: brown"},
        {625, 240, 0xFF5555, "timer bar: light red"},
        {615, 240, 0x00AA00, "timer strip: green"},
        {400, 10, 0xAAAAAA, "way-out box: light grey"},
    };
    const e2e::Picture hint = e2e::ReadPng(room.ReadOutput("hint.png"));
    // The size is checked first, because the spots are pixel positions on a 640 x 480 screen.
    ASSERT_EQ(hint.width, 640);
    ASSERT_EQ(hint.height, 480);
    for (const auto& s : spots) {
        EXPECT_EQ(hint.At(s.x, s.y), s.rgb) << s.what << " at " << s.x << "," << s.y;
    }
}

TEST(Drill, ZeroTotalIsRefusedAndNothingIsLogged) {
    Classroom room;
    SortedAdditionRoom(room, 10);
    ASSERT_EQ(room.Run("drill", Keys({"type 2", "snap refusal", "key Enter", "snap menu", "key Esc"})), 0)
        << room.Stderr();
    const auto r = room.Rows("refusal");
    const std::string line = "Your Student Profile for this function is set to zero";
    // The message has 53 characters, so 3 blanks before and 4 after fill the 60 cells. This fixes
    // its place in the window as well as its words.
    EXPECT_EQ(Cells(r[11], 9, 60), std::string(3, ' ') + line + std::string(4, ' '));
    EXPECT_NE(r[9].find(" Press Any Key to Continue "), std::string::npos);
    EXPECT_NE(room.Rows("menu")[12].find("Choose an Action"), std::string::npos);
    // The refusal comes before the start line is written, so the log is not even created.
    EXPECT_FALSE(room.Exists("Progress"));
}

TEST(Drill, EscTypedDuringTheAnnouncementEndsTheDrillAtOnce) {
    Classroom room;
    SortedAdditionRoom(room, 10);
    // The Esc is typed ahead, while the announcement still runs, and must be kept until the drill
    // reads keys. It ends only the drill; the last Esc leaves the menu.
    ASSERT_EQ(room.Run("drill", Keys({"type 1", "ahead key Esc", "snap menu", "key Esc"})), 0) << room.Stderr();
    const auto log = LogLines(room);
    ASSERT_EQ(log.size(), 3u);
    // The count is padded on the left to a fixed width, so 0 has one more blank before it than the
    // 10 of a full drill.
    EXPECT_EQ(log[1].substr(0, 26), "   finished   0 problems a");
    EXPECT_NE(log[1].find(" with   0   repeats"), std::string::npos);
}

TEST(Drill, WrongTensDigitIsJudgedAtOnce) {
    Classroom room;
    SortedAdditionRoom(room, 10, 9, 9);  // every problem is 9+9
    // 18 completes the first problem. The 2 is a wrong tens digit for the second and gets no units
    // digit, so the one repeat logged shows that it was judged alone.
    ASSERT_EQ(room.Run("drill", Keys({"type 1", "type 18", "type 2", "snap hint", "key Esc", "key Esc"})), 0)
        << room.Stderr();
    const auto log = LogLines(room);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].substr(0, 24), "   finished   1 problems");
    EXPECT_NE(log[1].find(" with   1   repeats"), std::string::npos);
}

TEST(Drill, MixedDrillLogsNoProfile) {
    Classroom room;
    auto anna = testsupport::Pupil("ANNA");
    anna.profile[0].total = 10;
    anna.profile[1].total = 10;
    room.WriteFile("numbo.cfg", testsupport::RosterBytes({anna}));
    // Choice 5 mixes two operations, and the start line then has "[ No profile ]" where a single
    // operation has its eight numbers. The first Esc ends the drill, the second the program.
    ASSERT_EQ(room.Run("drill", Keys({"type 5", "key Esc", "key Esc"})), 0) << room.Stderr();
    EXPECT_EQ(LogLines(room)[0], "ANNA : Add/Sub Mixed [ No profile ] at 9:00:05 on 1992/01/15");
}

TEST(Menu, ChangeColorsKeepsWithF10AndForgetsWithEsc) {
    struct Case {
        const char* leave;
        const char* menuAttr;
    };
    for (const Case c : {Case{"key F10", "12"}, Case{"key Esc", "02"}}) {
        Classroom room;
        SortedAdditionRoom(room, 10);
        // Pointer starts on element 1; eight Downs reach "Menu Choices" (9).
        const std::string keys = Keys({"type 8", "key Down Down Down Down Down Down Down Down", "key Enter",
                                       "key Right", "key Enter", c.leave, "snap menu", "key Esc"});
        ASSERT_EQ(room.Run("drill", keys), 0) << room.Stderr();
        // An attribute row has two hex digits per cell, so this reads the 24th cell of the menu
        // row. The Right key moves the background from 0 to 1: F10 keeps 12, Esc goes back to 02.
        EXPECT_EQ(room.AttrRows("menu")[12].substr(23 * 2, 2), c.menuAttr) << c.leave;
    }
}

// F1 on the menu and on the zero-total refusal: the help stands clear of the
// menu's choices and of the refusal's message, and tells how an answer of
// two digits is typed.
TEST(Menu, HelpLeavesTheChoicesInSightAndTellsTheTensComeFirst) {
    Classroom room;
    SortedAdditionRoom(room, 10);  // Subtraction is refused
    ASSERT_EQ(room.Run("drill", Keys({"snap menu", "key F1", "snap help", "key Space", "type 2", "snap refusal",
                                      "key F1", "snap refusal-help", "key Space", "key Esc"})),
              0)
        << room.Stderr();
    const auto menu = room.Rows("menu");
    const auto help = room.Rows("help");
    // Equal rows from 13 down mean that the help covers at most the top 12 rows.
    for (std::size_t row = 12; row < 25; ++row) EXPECT_EQ(help[row], menu[row]) << "row " << row + 1;
    const auto refusal = room.Rows("refusal");
    const auto refusalHelp = room.Rows("refusal-help");
    // Without this check an F1 that did nothing would pass the comparison below.
    EXPECT_NE(refusalHelp, refusal);
    for (std::size_t row = 9; row < 16; ++row) {
        EXPECT_EQ(Cells(refusalHelp[row], 8, 64), Cells(refusal[row], 8, 64)) << "row " << row + 1;
    }

    std::string text;
    // Only the rows the help may cover are joined, with a blank between them so that words at row
    // ends do not run together.
    for (std::size_t row = 0; row < 12; ++row) text += help[row] + " ";
    EXPECT_EQ(text.find("WARNING"), std::string::npos);
    const std::size_t tens = text.find("tens");
    ASSERT_NE(tens, std::string::npos) << "the help does not say how two digits are typed";
    // The search starts at "tens", so "units" counts only when it comes after it.
    EXPECT_NE(text.find("units", tens), std::string::npos) << "the units are not said to follow the tens";
}

TEST(Menu, SignOnAgainForgetsThePupil) {
    Classroom room;
    SortedAdditionRoom(room, 10);
    ASSERT_EQ(room.Run("drill", Keys({"type 9", "snap signon", "type bob", "key Enter", "snap warning", "key Enter",
                                      "type 2", "snap started", "key Esc", "key Esc"})),
              0)
        << room.Stderr();
    EXPECT_EQ(Cells(room.Rows("signon")[13], 33, 18), "What is Your Name?");
    EXPECT_NE(room.Rows("warning")[18].find("BOB"), std::string::npos);
    // BOB has the default profile, so Subtraction (refused for ANNA) starts.
    EXPECT_EQ(LogLines(room)[0].substr(0, 19), "BOB : Subtraction [");
}

TEST(Menu, EscAfterADrillRestoresTheScreen) {
    Classroom room;
    SortedAdditionRoom(room, 10);
    ASSERT_EQ(room.Run("drill", Keys({"type 1", "key Esc", "key Esc"})), 0) << room.Stderr();
    // The drill passes through 40-column text and graphics, so the mode, window, cursor and colour
    // must all be set back before the program ends.
    EXPECT_EQ(room.Header("final"), "text 80x25 window 1,1,80,25 cursor 1,1 attr 07");
}

TEST(Graphics, FailuresEndWithTheirExitCodes) {
    Classroom room;
    SortedAdditionRoom(room, 10);
    // Both runs share one room and the name "final", so the first screen is checked before the
    // second run.
    EXPECT_EQ(room.Run("drill", Keys({"type 1", "key Enter"}), {"--graphics", "no-driver"}), 10);
    EXPECT_NE(room.Rows("final")[0].find("Error Registering Driver "), std::string::npos);
    EXPECT_EQ(room.Run("drill", Keys({"type 1"}), {"--graphics", "no-init"}), 1);
    const auto rows = room.Rows("final");
    EXPECT_EQ(Cells(rows[0], 1, 27), "ERROR  **  ERROR  **  ERROR");
    // The program ends from the 40-column announcement screen, so the long line wraps.
    EXPECT_EQ(Cells(rows[2], 1, 40) + Cells(rows[3], 1, 4), "   Unable to initialize graphics environment");
    EXPECT_EQ(Cells(rows[4], 1, 26), "            GraphResult = ");
}

}  // namespace
