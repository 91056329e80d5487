/*
 * Checks that framed windows draw the right cells and that closing them puts the screen back. A
 * test builds a virtual machine, usually fills the screen so that stray writes show, takes a
 * Capture, opens windows over it and compares later captures with the first. The window stack is
 * global state, emptied when a Machine is built and again when it is destroyed, so a test may end
 * with a window still open. Positions passed to OpenWindow and to a capture's Char, Attr and Text
 * count from 1, while a capture's window corners count from 0.
 */
#include "toolkit/window_stack.h"

#include <gtest/gtest.h>

#include <string>

#include "machine.h"
#include "toolkit/screen.h"

namespace {

using toolkit_test::Capture;
using toolkit_test::FillScreen;
using toolkit_test::Machine;
using toolkit_test::Screen;

// Closing has to restore more than the cells: the text window, cursor and current attribute are
// compared too. The cells are compared inside EXPECT_TRUE, so a mismatch gives one short message
// instead of a dump of the screen. The checks are all EXPECT, so one failure does not hide the
// others.
void ExpectSameScreen(const Screen& expected, const Screen& actual) {
    EXPECT_EQ(actual.columns, expected.columns);
    EXPECT_TRUE(actual.cells == expected.cells) << "screen cells differ";
    EXPECT_TRUE(toolkit_test::SameWindow(actual.window, expected.window))
        << int(actual.window.left) << "," << int(actual.window.top) << "," << int(actual.window.right) << ","
        << int(actual.window.bottom);
    EXPECT_EQ(actual.cursorX, expected.cursorX);
    EXPECT_EQ(actual.cursorY, expected.cursorY);
    EXPECT_EQ(actual.attr, expected.attr);
}

TEST(WindowStack, OpenDrawsFrameAndTitleAndCloseRestoresEverything) {
    Machine machine;
    FillScreen();
    // Window, cursor and attribute are moved to unusual values first, so a close that merely reset
    // them to defaults would fail the comparison at the end.
    pc::text::SetWindow(2, 3, 60, 20);
    pc::text::GotoXY(7, 4);
    pc::text::SetAttr(0x5C);
    const Screen before = Capture();

    toolkit::OpenWindow(10, 5, 30, 10, " Change Colors ", toolkit::kDoubleFrame, 0x1E);
    const Screen open = Capture();
    // Corners and edges in the window's attribute.
    EXPECT_EQ(open.Char(10, 5), 0xC9);
    EXPECT_EQ(open.Char(11, 5), 0xCD);
    EXPECT_EQ(open.Char(30, 5), 0xBB);
    EXPECT_EQ(open.Char(10, 7), 0xBA);
    EXPECT_EQ(open.Char(30, 7), 0xBA);
    EXPECT_EQ(open.Char(10, 10), 0xC8);
    EXPECT_EQ(open.Char(20, 10), 0xCD);
    EXPECT_EQ(open.Char(30, 10), 0xBC);
    EXPECT_EQ(open.Attr(10, 5), 0x1E);
    EXPECT_EQ(open.Attr(30, 10), 0x1E);
    // Width 21, title of 15: from column (21 - 15) div 2 + 1 = 4 of the window.
    EXPECT_EQ(open.Text(13, 5, 15), " Change Colors ");
    // The title fills columns 13 to 27, so 12 and 28 are the nearest cells that must still show
    // the top edge.
    EXPECT_EQ(open.Char(12, 5), 0xCD);
    EXPECT_EQ(open.Char(28, 5), 0xCD);
    EXPECT_EQ(open.Attr(13, 5), 0x1E);
    // The inside is not cleared; the inside of the frame is the text window.
    EXPECT_EQ(open.Char(11, 6), before.Char(11, 6));
    // These corners count from 0. The frame spans columns 10 to 30, its inside is 11 to 29, and
    // that is stored as 10 to 28; rows 6 to 9 become 5 to 8 in the same way.
    EXPECT_EQ(open.window.left, 10);
    EXPECT_EQ(open.window.top, 5);
    EXPECT_EQ(open.window.right, 28);
    EXPECT_EQ(open.window.bottom, 8);
    // Cells outside the window are untouched.
    EXPECT_EQ(open.Char(9, 5), before.Char(9, 5));
    EXPECT_EQ(open.Char(31, 10), before.Char(31, 10));
    EXPECT_EQ(toolkit::OpenWindowCount(), 1);

    // Opening leaves the inside as it was, so the inside is overwritten here to give the close
    // something to restore there as well.
    toolkit::ClearWindow(0x1E);
    toolkit::WriteAt("Hello", 1, 1, 0x1F);
    toolkit::CloseWindow();
    ExpectSameScreen(before, Capture());
    EXPECT_EQ(toolkit::OpenWindowCount(), 0);
}

TEST(WindowStack, WriteAtOneOneLandsInsideTheFrame) {
    Machine machine;
    toolkit::OpenWindow(10, 5, 30, 10, "", toolkit::kSingleFrame, 0x07);
    toolkit::WriteAt("X", 1, 1, 0x4F);
    // CharAt and AttrAt count from 0, so (10, 5) is column 11, row 6 of the screen: the first cell
    // inside the frame, not its corner.
    EXPECT_EQ(pc::text::CharAt(10, 5), 'X');
    EXPECT_EQ(pc::text::AttrAt(10, 5), 0x4F);
    toolkit::CloseWindow();
}

TEST(WindowStack, NestedWindowsRestoreInReverseOrder) {
    Machine machine;
    FillScreen();
    const Screen s0 = Capture();
    toolkit::OpenWindow(5, 3, 40, 15, " One ", toolkit::kDoubleFrame, 0x17);
    toolkit::ClearWindow(0x17);
    toolkit::WriteAt("first window", 2, 2, 0x17);
    // Each capture is taken after the window has been filled, so closing the window above must
    // bring back this window's text and cursor, not just its frame.
    const Screen s1 = Capture();
    toolkit::OpenWindow(20, 8, 60, 20, " Two ", toolkit::kBlockFrame, 0x2E);
    toolkit::ClearWindow(0x2E);
    toolkit::WriteAt("second window", 3, 3, 0x2F);
    const Screen s2 = Capture();
    // This window covers all 80 by 25 cells, so the save behind it has to hold the whole screen.
    toolkit::OpenWindow(1, 1, 80, 25, " Three ", toolkit::kHeartsFrame, 0x4C);
    toolkit::ClearWindow(0x4C);
    EXPECT_EQ(toolkit::OpenWindowCount(), 3);

    toolkit::CloseWindow();
    ExpectSameScreen(s2, Capture());
    toolkit::CloseWindow();
    ExpectSameScreen(s1, Capture());
    toolkit::CloseWindow();
    ExpectSameScreen(s0, Capture());
}

TEST(WindowStack, CloseWithNothingOpenDoesNothing) {
    Machine machine;
    FillScreen();
    pc::text::SetWindow(3, 3, 20, 20);
    pc::text::GotoXY(4, 5);
    const Screen before = Capture();
    toolkit::OpenWindow(5, 5, 15, 10, "x", toolkit::kDoubleFrame, 0x70);
    toolkit::CloseWindow();
    // The second close finds the stack empty. It must leave the screen alone and keep the count at
    // 0.
    toolkit::CloseWindow();
    ExpectSameScreen(before, Capture());
    EXPECT_EQ(toolkit::OpenWindowCount(), 0);
}

// One title with the place and text expected on the top edge. For a title that fills the edge, the
// neighbours are the corners themselves.
struct TitleCase {
    std::string title;
    int firstColumn;             // screen column of the title's first character
    std::string shown;           // what stands there
    std::uint8_t before, after;  // the frame characters on either side
};

// Centring rounds down. Nine characters in a width of 20 start at window column (20 - 9) div 2 + 1
// = 6, screen column 16, which leaves four edge cells on the left and five on the right. The
// 30-character title is first cut to 18, so it starts at window column 2, right after the corner.
TEST(WindowStack, TitleIsCentredAndCutToTheTopEdge) {
    const TitleCase cases[] = {
        // Window from column 11 to 30: 20 columns, 18 between the corners.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", 12, "ABCDEFGHIJKLMNOPQR", 0xC9, 0xBB},
        {"123456789", 16, "123456789", 0xCD, 0xCD},
        {"12345678", 17, "12345678", 0xCD, 0xCD},
    };
    for (const TitleCase& c : cases) {
        Machine machine;
        toolkit::OpenWindow(11, 2, 30, 8, c.title, toolkit::kDoubleFrame, 0x07);
        const Screen s = Capture();
        EXPECT_EQ(s.Text(c.firstColumn, 2, static_cast<int>(c.shown.size())), c.shown) << c.title;
        EXPECT_EQ(s.Char(11, 2), 0xC9) << c.title;
        EXPECT_EQ(s.Char(30, 2), 0xBB) << c.title;
        EXPECT_EQ(s.Char(c.firstColumn - 1, 2), c.before) << c.title;
        EXPECT_EQ(s.Char(c.firstColumn + static_cast<int>(c.shown.size()), 2), c.after) << c.title;
    }
}

TEST(WindowStack, TitleIsTakenUpToSixtyThreeCharacters) {
    Machine machine;
    std::string title(63, 'a');
    title += "ZZZZ";
    toolkit::OpenWindow(1, 1, 80, 5, title, toolkit::kSingleFrame, 0x07);
    // 63 characters in a width of 80: from column (80 - 63) div 2 + 1 = 9.
    const Screen s = Capture();
    EXPECT_EQ(s.Text(9, 1, 63), std::string(63, 'a'));
    // The title ends in column 71. All 67 characters would fit between the corners, so an edge
    // character here shows that the limit of 63 did the cutting, not the width.
    EXPECT_EQ(s.Char(72, 1), 0xC4);
}

TEST(WindowStack, TwoColumnWindowHasOnlyCorners) {
    Machine machine;
    FillScreen();
    const Screen before = Capture();
    // With two columns there is no cell between the corners, so the title is dropped entirely and
    // must not spill into columns 4 or 7.
    toolkit::OpenWindow(5, 5, 6, 8, " Title ", toolkit::kSingleFrame, 0x07);
    const Screen s = Capture();
    EXPECT_EQ(s.Text(5, 5, 2), "\xDA\xBF");
    EXPECT_EQ(s.Text(5, 6, 2), "\xB3\xB3");
    EXPECT_EQ(s.Text(5, 8, 2), "\xC0\xD9");
    EXPECT_EQ(s.Char(4, 5), before.Char(4, 5));
    EXPECT_EQ(s.Char(7, 5), before.Char(7, 5));
    toolkit::CloseWindow();
    EXPECT_TRUE(Capture().cells == before.cells);
}

TEST(WindowStack, FrameStylesUseTheirCodes) {
    Machine machine;
    toolkit::OpenWindow(1, 1, 4, 3, "", toolkit::kNotesFrame, 0x07);
    const Screen s = Capture();
    EXPECT_EQ(s.Text(1, 1, 4), "\x0E\x0D\x0D\x0E");
    // Just the two side cells of the middle row are checked, because opening does not clear the
    // inside.
    EXPECT_EQ(s.Text(1, 2, 4).substr(0, 1), "\x0E");
    EXPECT_EQ(s.Char(4, 2), 0x0E);
    EXPECT_EQ(s.Text(1, 3, 4), "\x0E\x0D\x0D\x0E");
    toolkit::CloseWindow();
    toolkit::OpenWindow(1, 1, 4, 3, "", toolkit::kBlockFrame, 0x07);
    const Screen b = Capture();
    EXPECT_EQ(b.Text(1, 1, 4), "\xDB\xDF\xDF\xDB");
    // The block frame has different top and bottom edges, 0xDF and 0xDC, so this row catches a
    // frame that reuses the top edge below.
    EXPECT_EQ(b.Text(1, 3, 4), "\xDB\xDC\xDC\xDB");
}

TEST(WindowStack, FortyColumnModeUsesFortyCellsARow) {
    Machine machine;
    // The mode is set before the fill and the capture, so both work on rows of 40 cells. Saving or
    // restoring with a fixed 80 cells a row would shift the rows and fail the final comparison.
    pc::text::SetMode(pc::text::kCO40);
    FillScreen();
    pc::text::SetAttr(0x13);
    const Screen before = Capture();
    toolkit::OpenWindow(5, 10, 36, 17, " CHARGE! ", toolkit::kDoubleFrame, 0x4E);
    const Screen open = Capture();
    EXPECT_EQ(open.Char(5, 10), 0xC9);
    EXPECT_EQ(open.Char(36, 10), 0xBB);
    EXPECT_EQ(open.Char(5, 17), 0xC8);
    EXPECT_EQ(open.Char(36, 17), 0xBC);
    EXPECT_EQ(open.Char(37, 10), before.Char(37, 10));
    EXPECT_EQ(open.Char(4, 17), before.Char(4, 17));
    // Title of 9 in a width of 32: from column 12 of the window, screen column 16.
    EXPECT_EQ(open.Text(16, 10, 9), " CHARGE! ");
    toolkit::ClearWindow(0x4E);
    toolkit::CloseWindow();
    ExpectSameScreen(before, Capture());
}

TEST(WindowStack, RefusedCornersFrameThePreviousWindow) {
    Machine machine;
    FillScreen();
    pc::text::SetWindow(20, 5, 40, 12);
    pc::text::GotoXY(3, 3);
    const Screen before = Capture();
    // Column 90 is past the right edge of the screen, so the text window stays at 20 to 40 and the
    // frame is drawn around that. The inside then shrinks as usual, to 20 to 38 counted from 0.
    // The call still needs its own CloseWindow.
    toolkit::OpenWindow(70, 5, 90, 10, "", toolkit::kDoubleFrame, 0x07);
    const Screen open = Capture();
    EXPECT_EQ(open.Char(20, 5), 0xC9);
    EXPECT_EQ(open.Char(40, 12), 0xBC);
    EXPECT_EQ(open.window.left, 20);
    EXPECT_EQ(open.window.right, 38);
    toolkit::CloseWindow();
    ExpectSameScreen(before, Capture());

    // Left 30 is greater than right 10. The close above has put the earlier window back, so the
    // frame lands on the same corners again.
    toolkit::OpenWindow(30, 5, 10, 10, "", toolkit::kDoubleFrame, 0x07);  // crossed
    EXPECT_EQ(Capture().Char(20, 5), 0xC9);
    toolkit::CloseWindow();
    ExpectSameScreen(before, Capture());
}

}  // namespace
