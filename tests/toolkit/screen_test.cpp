/*
 * Checks the screen helpers by their visible effect on an emulated text display. Apart from the
 * nibble swap, each test builds a Machine first, sets window, cursor and attribute through
 * pc::text, calls one helper and compares a Capture of the screen with the expected cells. The
 * pc::text state is shared by the helpers and the checks, so the set-up calls must come before the
 * helper under test.
 */
#include "toolkit/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "machine.h"

namespace {

using toolkit_test::Capture;
using toolkit_test::FillScreen;
using toolkit_test::Machine;
using toolkit_test::Screen;

// All eight bits take part: 0x80 becomes 0x08, so the top bit moves with its nibble and is not
// kept in place.
TEST(InverseAttribute, SwapsTheNibbles) {
    const struct {
        toolkit::AttributeWord in, out;
    } cases[] = {{0x1E, 0xE1}, {0x07, 0x70}, {0xCE, 0xEC}, {0x00, 0x00}, {0xFF, 0xFF}, {0x80, 0x08}};
    for (const auto& c : cases) EXPECT_EQ(toolkit::InverseAttribute(c.in), c.out) << std::hex << c.in;
}

TEST(ResetColourScheme, NamesNotUsedAndAttributeIndex) {
    Machine machine;
    // Slot 3 is spoiled first, so the loop below proves that the reset overwrites old values.
    toolkit::currentScheme.names[3] = "Something";
    toolkit::currentScheme.attributes[3] = 0x4F;
    toolkit::ResetColourScheme();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(toolkit::currentScheme.names[static_cast<std::size_t>(i)], "  Not Used ");
        EXPECT_EQ(toolkit::SchemeAttr(i), i);
    }
    // Index 16 lies one past the sixteen slots checked in the loop.
    EXPECT_EQ(toolkit::kDefaultAttributes[16], 7);
}

TEST(ClearWindow, ClearsWithTheBackgroundInBothNibbles) {
    Machine machine;
    FillScreen();
    pc::text::SetWindow(3, 4, 10, 6);
    pc::text::GotoXY(5, 2);
    // The background nibble of 0x71 is 7, so the cells become 0x77, while the current attribute
    // stays 0x71.
    toolkit::ClearWindow(0x71);
    const Screen s = Capture();
    for (int row = 4; row <= 6; ++row) {
        for (int col = 3; col <= 10; ++col) {
            EXPECT_EQ(s.Char(col, row), ' ');
            EXPECT_EQ(s.Attr(col, row), 0x77);
        }
    }
    // The fill pattern runs through the alphabet by cell: (3 * 80 + 1) % 26 is 7, an 'H', just
    // left of the window.
    EXPECT_EQ(s.Char(2, 4), 'A' + (3 * 80 + 1) % 26);
    EXPECT_EQ(s.Char(11, 6), 'A' + (5 * 80 + 10) % 26);
    EXPECT_EQ(s.attr, 0x71);
    EXPECT_EQ(s.cursorX, 1);
    EXPECT_EQ(s.cursorY, 1);

    toolkit::ClearWindow(0x1E);
    // AttrAt counts from zero on the whole screen, so (2, 3) is column 3, row 4, the window's top
    // left cell.
    EXPECT_EQ(pc::text::AttrAt(2, 3), 0x11);
    EXPECT_EQ(pc::text::Attr(), 0x1E);
}

TEST(WriteAt, WritesInTheAttributeAndKeepsTheCurrentOne) {
    Machine machine;
    pc::text::SetWindow(11, 6, 30, 10);
    pc::text::SetAttr(0x1E);
    toolkit::WriteAt("Numbo", 3, 2, 0x4F);
    const Screen s = Capture();
    EXPECT_EQ(s.Text(13, 7, 5), "Numbo");
    EXPECT_EQ(s.Attr(13, 7), 0x4F);
    EXPECT_EQ(s.Attr(17, 7), 0x4F);
    EXPECT_EQ(s.attr, 0x1E);
    // The cursor stays behind the text.
    EXPECT_EQ(s.cursorX, 8);
    EXPECT_EQ(s.cursorY, 2);

    // A position outside the window leaves the cursor where it was: the text
    // follows the previous one.
    toolkit::WriteAt("!", 30, 1, 0x07);
    // The cursor stood at window (8, 2), which is screen (18, 7), or (17, 6) counted from zero.
    EXPECT_EQ(pc::text::CharAt(17, 6), '!');
    // Text wraps at the window's right edge.
    toolkit::WriteAt("ABCDEFGH", 17, 1, 0x07);
    // Window column 17 is screen column 27, which leaves four cells up to column 30.
    EXPECT_EQ(Capture().Text(27, 6, 4), "ABCD");
    EXPECT_EQ(Capture().Text(11, 7, 4), "EFGH");
}

TEST(ShowStatusBar, CentresTheTextInSeventyEightColumnsOfRowTwentyFive) {
    Machine machine;
    FillScreen();
    pc::text::SetWindow(5, 5, 40, 20);
    pc::text::GotoXY(6, 7);
    pc::text::SetAttr(0x2A);
    const Screen before = Capture();
    const std::string text(69, 'x');
    toolkit::ShowStatusBar(text, 0x70);
    const Screen s = Capture();
    // 78 - 69 leaves nine blanks: four go left and the odd one makes five on the right.
    EXPECT_EQ(s.Text(2, 25, 78), "    " + text + "     ");
    for (int col = 2; col <= 79; ++col) EXPECT_EQ(s.Attr(col, 25), 0x70) << col;
    EXPECT_EQ(s.Char(1, 25), before.Char(1, 25));
    EXPECT_EQ(s.Attr(1, 25), before.Attr(1, 25));
    EXPECT_EQ(s.Char(80, 25), before.Char(80, 25));
    EXPECT_EQ(s.Attr(80, 25), before.Attr(80, 25));
    // Nothing scrolled, nothing else touched.
    EXPECT_EQ(s.Text(1, 24, 80), before.Text(1, 24, 80));
    EXPECT_TRUE(toolkit_test::SameWindow(s.window, before.window));
    EXPECT_EQ(s.cursorX, 6);
    EXPECT_EQ(s.cursorY, 7);
    EXPECT_EQ(s.attr, 0x2A);
}

TEST(ScreenState, RestoresCornersSetWithoutChecks) {
    Machine machine;
    pc::text::SetWindow(4, 5, 20, 9);
    pc::text::GotoXY(3, 2);
    pc::text::SetAttr(0x35);
    toolkit::ScreenState state;
    toolkit::SaveScreenState(state);
    // Corners are saved counted from zero, one less than SetWindow was given, but the cursor stays
    // one-based within the window.
    EXPECT_EQ(state.left, 3);
    EXPECT_EQ(state.top, 4);
    EXPECT_EQ(state.right, 19);
    EXPECT_EQ(state.bottom, 8);
    EXPECT_EQ(state.cursorX, 3);
    EXPECT_EQ(state.cursorY, 2);
    EXPECT_EQ(state.attribute, 0x35);
    pc::text::SetWindow(1, 1, 80, 25);
    pc::text::SetAttr(0x07);
    toolkit::RestoreScreenState(state);
    const Screen s = Capture();
    EXPECT_EQ(s.window.left, 3);
    EXPECT_EQ(s.window.bottom, 8);
    EXPECT_EQ(s.cursorX, 3);
    EXPECT_EQ(s.cursorY, 2);
    EXPECT_EQ(s.attr, 0x35);
}

}  // namespace
