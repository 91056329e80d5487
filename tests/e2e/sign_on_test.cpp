/*
 * Drives the drill through its sign-on with short key scripts and checks the saved screens, both
 * text and attributes. Each test takes a fresh Classroom, writes numbo.cfg first if it needs one,
 * runs the drill and only then reads the snapshots by name. The exit code is asserted before that,
 * so a failed run ends the test with its stderr shown.
 */
#include <gtest/gtest.h>

#include "profile/drill_colours.h"
#include "tests/support/classroom.h"
#include "tests/support/records.h"

namespace {

using testsupport::Cells;
using testsupport::Classroom;

// The odd blank goes to the right: "Profile for" has 11 characters, so d is 29, with 14 blanks
// before and 15 after. The text must not exceed 40 characters, because the unsigned subtraction
// would wrap to a huge count.
std::string Centred40(const std::string& text) {
    const std::size_t d = 40 - text.size();
    return std::string(d / 2, ' ') + text + std::string(d - d / 2, ' ');
}

TEST(SignOn, EscAtFirstSignOnEndsWithTheScreenAsFound) {
    Classroom room;
    ASSERT_EQ(room.Run("drill", "snap signon\nkey Esc\n"), 0) << room.Stderr();
    const auto signon = room.Rows("signon");
    EXPECT_EQ(Cells(signon[13], 33, 18), "What is Your Name?");
    // Attribute rows hold two hex digits per cell, so 21 cells of 03 make 42 characters and
    // offsets are doubled.
    std::string field;
    for (int i = 0; i < 21; ++i) field += "03";
    EXPECT_EQ(room.AttrRows("signon")[16].substr(30 * 2, 21 * 2), field);
    EXPECT_NE(signon[24].find("Enter-Continue"), std::string::npos);

    EXPECT_EQ(room.Header("final"), "text 80x25 window 1,1,80,25 cursor 1,1 attr 07");
    for (const auto& row : room.Rows("final")) EXPECT_EQ(row, std::string(80, ' '));
    EXPECT_FALSE(room.Exists("Progress"));
}

TEST(SignOn, UnknownPupilIsWarnedAndGetsTheDefaults) {
    Classroom room;  // no numbo.cfg at all
    ASSERT_EQ(room.Run("drill", "type   anna \nkey Enter\nsnap warning\nkey F5\nsnap menu\nkey Esc\n"), 0)
        << room.Stderr();
    const auto w = room.Rows("warning");
    EXPECT_EQ(Cells(w[15], 36, 9), " WARNING ");
    EXPECT_EQ(Cells(w[17], 21, 40), Centred40("Profile for"));
    EXPECT_EQ(Cells(w[18], 21, 40), Centred40("ANNA"));
    EXPECT_EQ(Cells(w[19], 21, 40), Centred40("Not Found in NUMBO.CFG File"));
    EXPECT_EQ(Cells(w[21], 21, 40), Centred40("Will Use Default -- Press Any Key"));
    EXPECT_EQ(room.AttrRows("warning")[17].substr(20 * 2, 2), "0C");
    EXPECT_EQ(room.AttrRows("warning")[15].substr(19 * 2, 2), "CE");
    // An extended key closed the warning and nothing of it reached the menu.
    EXPECT_NE(room.Rows("menu")[12].find("Choose an Action -- Press a Key"), std::string::npos);
}

TEST(SignOn, KnownPupilGetsTheFirstMatchingRecordsColours) {
    Classroom room;
    auto bob = testsupport::Pupil("BOB");
    auto anna = testsupport::Pupil("ANNA");
    anna.colours[profile::kMenuChoices] = 0x1E;
    auto annaAgain = testsupport::Pupil("ANNA");
    annaAgain.colours[profile::kMenuChoices] = 0x4F;
    // This record stands first in the file, yet ANNA's 1E is expected: the typed name is matched
    // in capitals. 4F would mean that the later duplicate had won.
    auto lower = testsupport::Pupil("anna");
    room.WriteFile("numbo.cfg", testsupport::RosterBytes({lower, bob, anna, annaAgain}) + std::string(50, 'x'));
    ASSERT_EQ(room.Run("drill", "type Anna\nkey Enter\nsnap menu\nkey Esc\n"), 0) << room.Stderr();
    EXPECT_NE(room.Rows("menu")[12].find("Choose an Action"), std::string::npos);
    // Text of the menu window (cleared cells take the background as both colours).
    EXPECT_EQ(room.AttrRows("menu")[12].substr(23 * 2, 2), "1E");
}

TEST(SignOn, BlankNameAsksAgain) {
    Classroom room;
    ASSERT_EQ(room.Run("drill", "type    \nkey Enter\nsnap again\nkey Enter\nkey Esc\n"), 0) << room.Stderr();
    EXPECT_EQ(Cells(room.Rows("again")[13], 33, 18), "What is Your Name?");
    EXPECT_FALSE(room.Exists("Progress"));
}

TEST(SignOn, FilesWithoutAWholeRecordFindNobody) {
    for (const std::string& bytes : {std::string(116, 'A'), std::string()}) {
        Classroom room;
        room.WriteFile("numbo.cfg", bytes);
        // The first Esc closes the warning and the second leaves the menu.
        ASSERT_EQ(room.Run("drill", "type x\nkey Enter\nsnap warning\nkey Esc\nkey Esc\n"), 0) << room.Stderr();
        EXPECT_EQ(Cells(room.Rows("warning")[17], 21, 40), Centred40("Profile for"));
    }
}

}  // namespace
