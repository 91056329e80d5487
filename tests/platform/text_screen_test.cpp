#include "platform/text_screen.h"

#include <string>

#include "tests/support/machine.h"

namespace {

using namespace pc::text;
using Machine = testsupport::MachineTest;

std::string Row(int row0, int from0, int count) {
    std::string s;
    for (int c = from0; c < from0 + count; ++c) s += static_cast<char>(CharAt(c, row0));
    return s;
}

class TextScreen : public Machine {};

TEST_F(TextScreen, PowerOnIsBlankColourText) {
    EXPECT_EQ(Mode(), kCO80);
    EXPECT_EQ(Columns(), 80);
    EXPECT_EQ(Attr(), 0x07);
    const WindowCorners w = GetWindow();
    EXPECT_EQ(w.left, 0);
    EXPECT_EQ(w.top, 0);
    EXPECT_EQ(w.right, 79);
    EXPECT_EQ(w.bottom, 24);
    EXPECT_EQ(CharAt(79, 24), ' ');
    EXPECT_EQ(AttrAt(79, 24), 0x07);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
    EXPECT_FALSE(SnowCheck());
}

TEST_F(TextScreen, WriteWrapsAtWindowEdgeAndScrollsWindowOnly) {
    for (int c = 0; c < 80; ++c) Memory()[(3 * 80 + c) * 2] = 'x';  // row 4, above the window
    SetWindow(11, 5, 15, 6);                                        // 5 x 2
    SetAttr(0x1E);
    Write("ABCDEFG");
    EXPECT_EQ(Row(4, 10, 5), "ABCDE");
    EXPECT_EQ(Row(5, 10, 5), "FG   ");
    EXPECT_EQ(AttrAt(10, 4), 0x1E);
    EXPECT_EQ(WhereX(), 3);
    EXPECT_EQ(WhereY(), 2);
    // Writing the bottom-right cell scrolls at once; the new row is blank in
    // the current attribute and nothing outside the window moves.
    SetAttr(0x4F);
    Write("HIJ");
    EXPECT_EQ(Row(4, 10, 5), "FGHIJ");
    EXPECT_EQ(Row(5, 10, 5), "     ");
    EXPECT_EQ(AttrAt(12, 5), 0x4F);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 2);
    EXPECT_EQ(Row(3, 10, 5), "xxxxx");
    EXPECT_EQ(CharAt(9, 4), ' ');
    EXPECT_EQ(CharAt(15, 4), ' ');
}

TEST_F(TextScreen, ControlCharacters) {
    SetWindow(1, 1, 10, 3);
    Write("AB\rC");  // CR back to column 1
    EXPECT_EQ(Row(0, 0, 3), "CB ");
    Write("\nD");  // LF keeps the column
    EXPECT_EQ(CharAt(1, 1), 'D');
    Write("\b\b\bE");  // BS never goes past column 1
    EXPECT_EQ(CharAt(0, 1), 'E');
    EXPECT_EQ(CharAt(1, 1), 'D');
    GotoXY(1, 3);
    Write("\b\aF");  // BEL is ignored, BS stops at column 1
    EXPECT_EQ(CharAt(0, 2), 'F');
    WriteLn();  // LF on the bottom row scrolls
    EXPECT_EQ(CharAt(0, 1), 'F');
    EXPECT_EQ(WhereY(), 3);
    Write(std::string("\x01\x00", 2));  // other control bytes are glyphs
    EXPECT_EQ(CharAt(0, 2), 0x01);
    EXPECT_EQ(CharAt(1, 2), 0x00);
}

TEST_F(TextScreen, WindowRefusalKeepsPreviousWindowAndCursor) {
    SetWindow(5, 5, 20, 10);
    GotoXY(3, 2);
    struct Case {
        int l, t, r, b;
    };
    const Case refused[] = {{0, 5, 20, 10}, {5, 0, 20, 10},  {5, 5, 81, 10},
                            {5, 5, 20, 26}, {21, 5, 20, 10}, {5, 11, 20, 10}};
    for (const Case& c : refused) {
        SetWindow(c.l, c.t, c.r, c.b);
        const WindowCorners w = GetWindow();
        EXPECT_EQ(w.left, 4) << c.l << "," << c.t << "," << c.r << "," << c.b;
        EXPECT_EQ(w.bottom, 9);
        EXPECT_EQ(WhereX(), 3);
        EXPECT_EQ(WhereY(), 2);
    }
    SetWindow(1, 1, 80, 25);  // the whole screen is accepted, cursor home
    EXPECT_EQ(GetWindow().right, 79);
    EXPECT_EQ(WhereX(), 1);
}

TEST_F(TextScreen, GotoOutsideWindowIgnored) {
    SetWindow(10, 10, 19, 14);
    GotoXY(4, 3);
    for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {11, 1}, {1, 6}}) {
        GotoXY(x, y);
        EXPECT_EQ(WhereX(), 4);
        EXPECT_EQ(WhereY(), 3);
    }
    GotoXY(10, 4);
    Write("Z");
    EXPECT_EQ(CharAt(18, 12), 'Z');
    EXPECT_EQ(WhereX(), 1);  // wrapped to the next row
    EXPECT_EQ(WhereY(), 5);
}

TEST_F(TextScreen, ClrScrClearsWindowInCurrentAttribute) {
    Write("keep");
    SetWindow(3, 2, 5, 3);
    SetAttr(0x70);
    Write("abcdef");
    ClrScr();
    EXPECT_EQ(Row(1, 2, 3), "   ");
    EXPECT_EQ(AttrAt(4, 2), 0x70);
    EXPECT_EQ(AttrAt(5, 2), 0x07);
    EXPECT_EQ(Row(0, 0, 4), "keep");
    EXPECT_EQ(WhereX(), 1);
}

TEST_F(TextScreen, FortyColumnModeLaysOutRowsOfForty) {
    SetAttr(0x1F);
    Write("junk");
    SetMode(kCO40);
    EXPECT_EQ(Columns(), 40);
    EXPECT_EQ(Attr(), 0x1F);  // kept
    EXPECT_EQ(GetWindow().right, 39);
    EXPECT_EQ(CharAt(0, 0), ' ');
    EXPECT_EQ(AttrAt(0, 0), 0x07);
    SetWindow(1, 1, 41, 25);  // off a 40-column screen
    EXPECT_EQ(GetWindow().right, 39);
    GotoXY(40, 1);
    Write("AB");  // wraps at column 40 into row 2
    EXPECT_EQ(Memory()[39 * 2], 'A');
    EXPECT_EQ(Memory()[40 * 2], 'B');
    EXPECT_EQ(CharAt(0, 1), 'B');
    SetMode(kCO80);
    EXPECT_EQ(Columns(), 80);
}

TEST_F(TextScreen, DirectCornersKeptAsSetEvenWhenCrossed) {
    SetWindow(10, 5, 11, 6);
    GotoXY(2, 2);
    WindowCorners inner = GetWindow();
    ++inner.left;
    ++inner.top;
    --inner.right;
    --inner.bottom;  // a 2-wide window shrunk by a frame: crossed
    SetWindowDirect(inner);
    ClrScr();  // nothing to clear, nothing touched
    WindowCorners outer = GetWindow();
    EXPECT_EQ(outer.left, 10);
    EXPECT_EQ(outer.right, 9);
    --outer.left;
    --outer.top;
    ++outer.right;
    ++outer.bottom;
    SetWindowDirect(outer);
    EXPECT_EQ(GetWindow().left, 9);
    EXPECT_EQ(GetWindow().right, 10);
    EXPECT_EQ(GetWindow().bottom, 5);
}

}  // namespace
