/*
 * Drives the colour scheme editor with scripted keys and checks both the resulting scheme and the
 * screens recorded while it waited for a key. Editor puts a known scheme into the global
 * toolkit::currentScheme, EditColourScheme then works on that global until the script ends it, and
 * the tests compare it with the copy kept in start. The position helpers turn element and colour
 * numbers into screen cells, so the expectations follow the layout of two windows: the element
 * list and the colour grid. Scripts have to close whatever they open, ending with Esc or F10 in
 * the list.
 */
#include "toolkit/colour_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "machine.h"
#include "toolkit/text_format.h"

namespace {

using toolkit_test::Capture;
using toolkit_test::FillScreen;
using toolkit_test::Machine;
using toolkit_test::Screen;

// Screen positions of the element list (inside of the window (3,3)-(30,23))
// and of the colour grid (inside of (34,2)-(70,23)).
int NameColumn() { return 3 + 4; }
// Element 0 is on row 5 and element 15 on row 20, which leaves row 4 for the heading and rows 21
// and 22 for the key hints.
int ElementRow(int element) { return 3 + element + 2; }
// Grid cells are three characters wide and four columns apart: background 0 starts at column 37,
// background 1 at 41. The free column between them takes the pointer arrows.
int GridColumn(int background) { return 34 + 4 * background + 3; }
int GridRow(int foreground) { return 2 + foreground + 3; }

toolkit::ColourScheme TestScheme() {
    toolkit::ColourScheme scheme;
    for (std::size_t i = 0; i < 16; ++i) {
        scheme.names[i] = toolkit::PadText("Element " + std::to_string(i), 20, 'L');
        // Attributes run from 0x10 to 0x1F, one to an element, so a name drawn with another
        // element's colours is noticed.
        scheme.attributes[i] = static_cast<toolkit::AttributeWord>(0x10 + i);
    }
    return scheme;
}

struct Editor {
    Machine machine;
    toolkit::ColourScheme start = TestScheme();

    // machine is declared first, so the scheme is set once the machine has been built.
    explicit Editor(std::string_view script) : machine(script) { toolkit::currentScheme = start; }
    // Changes start and the global scheme together, so that start stays the state to compare with.
    // Call it before EditColourScheme.
    void SetAttr(int element, toolkit::AttributeWord a) {
        start.attributes[static_cast<std::size_t>(element)] = a;
        toolkit::currentScheme = start;
    }
    toolkit::AttributeWord Attr(int element) const { return toolkit::SchemeAttr(element); }
};

TEST(EditColourScheme, DrawsTheListWithThePointerOnTheSecondElement) {
    Editor editor("key Esc");
    FillScreen();
    // An unusual window, cursor and attribute, so that the checks after the editor closes can tell
    // restored values from defaults.
    pc::text::SetWindow(2, 2, 60, 20);
    pc::text::GotoXY(3, 3);
    pc::text::SetAttr(0x5A);
    const Screen before = Capture();
    toolkit::EditColourScheme();

    ASSERT_EQ(editor.machine.Waits().size(), 1u);
    const Screen& s = editor.machine.Waits()[0];
    EXPECT_EQ(s.Char(3, 3), 0xC9);
    EXPECT_EQ(s.Char(30, 23), 0xBC);
    EXPECT_EQ(s.Attr(3, 3), 0x07);
    EXPECT_EQ(s.Text(9, 3, 15), " Change Colors ");
    EXPECT_EQ(s.Text(5, 4, 24), "   \x18 \x19 Move HighLighter ");
    EXPECT_EQ(s.Attr(5, 4), 0x70);
    EXPECT_EQ(s.Text(5, 21, 24), "  F1-Help     Esc-Quit  ");
    EXPECT_EQ(s.Text(5, 22, 24), "F10-Sav/End Enter-Change");
    EXPECT_EQ(s.Attr(28, 22), 0x70);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(s.Text(NameColumn(), ElementRow(i), 20), editor.start.names[static_cast<std::size_t>(i)]);
        EXPECT_EQ(s.Attr(NameColumn(), ElementRow(i)), 0x10 + i);
        EXPECT_EQ(s.Attr(NameColumn() + 19, ElementRow(i)), 0x10 + i);
    }
    // The pointer is a pair of arrows in columns 5 and 28, just inside the frame and on either
    // side of the name.
    EXPECT_EQ(s.Char(5, ElementRow(1)), 0x10);
    EXPECT_EQ(s.Char(28, ElementRow(1)), 0x11);
    EXPECT_EQ(s.Attr(5, ElementRow(1)), 0x07);
    EXPECT_EQ(s.Char(5, ElementRow(0)), ' ');

    const Screen after = Capture();
    EXPECT_TRUE(after.cells == before.cells);
    EXPECT_TRUE(toolkit_test::SameWindow(after.window, before.window));
    EXPECT_EQ(after.cursorX, 3);
    EXPECT_EQ(after.cursorY, 3);
    EXPECT_EQ(after.attr, 0x5A);
}

// The pointer starts on element 1, so one Up reaches 0 and a second wraps to 15, while Down from
// 15 wraps to 0. The last two cases send keys the list ignores, which must leave the pointer on 1.
TEST(EditColourScheme, PointerMovesAndWrapsRound) {
    // B marks the element the pointer stands on; F10 keeps the mark.
    const struct {
        const char* script;
        int element;
    } cases[] = {
        {"type B\nkey F10", 1},
        {"key Up\ntype B\nkey F10", 0},
        {"key Up Up\ntype B\nkey F10", 15},
        {"key End\ntype B\nkey F10", 15},
        {"key End Down\ntype B\nkey F10", 0},
        {"key Down Down Home\ntype B\nkey F10", 0},
        {"key Down Down\ntype B\nkey F10", 3},
        {"key PgDn F2 Left Right Ins Del\ntype B\nkey F10", 1},
        {"type xq \nkey Tab\ntype B\nkey F10", 1},
    };
    for (const auto& c : cases) {
        Editor editor(c.script);
        toolkit::EditColourScheme();
        for (int i = 0; i < 16; ++i) {
            // B flips the top bit, so element 1 goes from 0x11 to 0x91. Comparing all 16 elements
            // also shows that no other one was touched.
            const toolkit::AttributeWord expected = editor.start.attributes[static_cast<std::size_t>(i)] ^
                                                    (i == c.element ? 0x80 : 0);
            EXPECT_EQ(editor.Attr(i), expected) << c.script << " element " << i;
        }
    }
}

// Both letter cases toggle the same bit: "Bb" turns blink on and off again, and 0x1E comes back
// unchanged.
TEST(EditColourScheme, BTogglesBlinkAndRewritesTheName) {
    const struct {
        toolkit::AttributeWord start;
        const char* keys;
        toolkit::AttributeWord result;
    } cases[] = {
        {0x1E, "B", 0x9E},
        {0x1E, "Bb", 0x1E},
        {0x80, "B", 0x00},
        {0x9E, "b", 0x1E},
    };
    for (const auto& c : cases) {
        Editor editor(std::string("type ") + c.keys + "\nkey F10");
        editor.SetAttr(1, c.start);
        toolkit::EditColourScheme();
        EXPECT_EQ(editor.Attr(1), c.result) << c.keys;
        // The last recorded wait is the one that F10 ends, so it shows the name as redrawn after
        // the final toggle. Checking its first and last columns covers the whole width of 20.
        const Screen& last = editor.machine.Waits().back();
        EXPECT_EQ(last.Attr(NameColumn(), ElementRow(1)), c.result) << c.keys;
        EXPECT_EQ(last.Attr(NameColumn() + 19, ElementRow(1)), c.result) << c.keys;
    }
}

// 0x9E is blink plus background 1 and foreground 14. The picker opens on that pair, and keeping it
// without moving stores 16 * 1 + 14 = 0x1E, without the blink bit.
TEST(EditColourScheme, PickerStartsOnTheElementsColoursAndDropsBlink) {
    Editor editor("key Enter Enter F10");
    editor.SetAttr(1, 0x9E);
    toolkit::EditColourScheme();
    EXPECT_EQ(editor.Attr(1), 0x1E);

    const auto& waits = editor.machine.Waits();
    // One wait for each key: the list, the picker, and the list again.
    ASSERT_EQ(waits.size(), 3u);
    const Screen& picker = waits[1];
    EXPECT_EQ(picker.Char(34, 2), 0xC9);
    EXPECT_EQ(picker.Char(70, 23), 0xBC);
    EXPECT_EQ(picker.Text(45, 2, 15), " Select Colors ");
    EXPECT_EQ(picker.Text(36, 3, 33), "  Use \x18 \x19 \x1A \x1B to  Move Pointer   ");
    EXPECT_EQ(picker.Attr(36, 3), 0x70);
    EXPECT_EQ(picker.Text(36, 22, 33), "F1-Help Esc-Quit Enter-Keep Color");
    EXPECT_EQ(picker.Attr(68, 22), 0x70);
    // Every grid cell in the colours it stands for.
    for (int b = 0; b < 8; ++b) {
        for (int f = 0; f < 16; ++f) {
            EXPECT_EQ(picker.Text(GridColumn(b), GridRow(f), 3), " X ");
            // The middle column holds the X itself; background 1 with foreground 14 must show as
            // 30, which is 0x1E.
            EXPECT_EQ(picker.Attr(GridColumn(b) + 1, GridRow(f)), 16 * b + f);
        }
    }
    // Pointer arrows beside background 1, foreground 14.
    EXPECT_EQ(picker.Char(GridColumn(1) - 1, GridRow(14)), 0x1A);
    EXPECT_EQ(picker.Char(GridColumn(1) + 3, GridRow(14)), 0x1B);
    EXPECT_EQ(picker.Attr(GridColumn(1) - 1, GridRow(14)), 0x07);
    EXPECT_EQ(picker.CursorColumn(), 35);
    EXPECT_EQ(picker.CursorRow(), 4);

    // Back in the list: only element 1's name has changed.
    const Screen& list = waits[2];
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            // Element 1's name fills columns 7 to 26 of row 6. Outside it the screen must equal
            // the first wait, which also proves that the picker put back what it covered.
            const bool name = row == ElementRow(1) && col >= NameColumn() && col < NameColumn() + 20;
            if (name) {
                EXPECT_EQ(list.Attr(col, row), 0x1E);
            } else {
                EXPECT_EQ(list.Char(col, row), waits[0].Char(col, row)) << col << "," << row;
                EXPECT_EQ(list.Attr(col, row), waits[0].Attr(col, row)) << col << "," << row;
            }
        }
    }
}

// Left and Right change the background modulo 8, Up and Down the foreground modulo 16. From 0xF3
// blink is dropped, leaving background 7 and foreground 3; Up gives 2, two Lefts give 5, hence
// 0x52. F10 does nothing inside the picker, and Esc leaves the old colours.
TEST(EditColourScheme, PickerMovesAndWrapsRound) {
    const struct {
        toolkit::AttributeWord start;
        const char* keys;
        toolkit::AttributeWord result;
    } cases[] = {
        {0x00, "Left Up", 0x7F},      {0x7F, "Right Down", 0x00},        {0x00, "Down Down Right", 0x12},
        {0xF3, "Up Left Left", 0x52}, {0x25, "PgUp Home F10 End", 0x25}, {0x25, "Down Esc", 0x25},
    };
    for (const auto& c : cases) {
        // Enter keeps the colour and returns to the list. After Esc the picker is already closed,
        // so another Enter would open it again and F10 would no longer end the editor.
        Editor editor(std::string("key Enter ") + c.keys +
                      (std::string(c.keys).find("Esc") == std::string::npos ? " Enter" : "") + " F10");
        editor.SetAttr(1, c.start);
        toolkit::EditColourScheme();
        EXPECT_EQ(editor.Attr(1), c.result) << c.keys;
    }
}

// B means blink in the list but nothing in the picker, so just the Down counts: 0x10 becomes 0x11.
TEST(EditColourScheme, PickerIgnoresOrdinaryKeys) {
    Editor editor("key Enter\ntype xB \nkey Down Enter F10");
    editor.SetAttr(1, 0x10);
    toolkit::EditColourScheme();
    EXPECT_EQ(editor.Attr(1), 0x11);
}

// The script changes element 1 to 0x91 with B and element 2 from 0x12 to 0x22 in the picker, then
// leaves the picker on element 4 with Esc, so that one keeps 0x14. Esc in the list must undo even
// the colours already kept with Enter.
TEST(EditColourScheme, EscForgetsAndF10KeepsEveryChange) {
    const char* changes = "type B\nkey Down Enter Right Enter Down Down Enter Up Esc\n";
    {
        Editor editor(std::string(changes) + "key Esc");
        toolkit::EditColourScheme();
        EXPECT_EQ(toolkit::currentScheme.attributes, editor.start.attributes);
    }
    {
        Editor editor(std::string(changes) + "key F10\nahead type x");
        toolkit::EditColourScheme();
        toolkit::ColourScheme expected = editor.start;
        expected.attributes[1] = 0x91;
        expected.attributes[2] = 0x22;
        EXPECT_EQ(toolkit::currentScheme.attributes, expected.attributes);
        EXPECT_EQ(toolkit::currentScheme.names, editor.start.names);
        // The x typed ahead must be gone as well, so that it cannot reach whatever reads the
        // keyboard next.
        EXPECT_TRUE(pc::kbd::BufferEmpty());
        EXPECT_EQ(toolkit::OpenWindowCount(), 0);
    }
}

// Seven keys give seven waits: list, its help, list, grid, its help, grid, list. Entry 401 belongs
// to the list and 402 to the grid, and closing the help must bring back the very screen it was
// opened on.
TEST(EditColourScheme, FOneShowsTheEntriesOfListAndGrid) {
    toolkit_test::TempDir dir;
    dir.WriteLines("numbo.hlp", {".401,40,5", "List help", ".402,1,5", "Grid help"});
    Editor editor("key F1 Space Enter F1 Space Esc Esc");
    // The scheme's own help colours are set to something other than 0x07, so the checks below show
    // that help opened from the editor does not use them.
    toolkit::currentScheme.attributes[toolkit::kHelpFrameElement] = 0x4F;
    toolkit::currentScheme.attributes[toolkit::kHelpTextElement] = 0x4E;
    editor.start = toolkit::currentScheme;
    toolkit::EditColourScheme();
    const auto& waits = editor.machine.Waits();
    ASSERT_EQ(waits.size(), 7u);
    EXPECT_EQ(waits[1].Text(42, 6, 9), "List help");
    EXPECT_EQ(waits[1].Attr(42, 6), 0x07);
    EXPECT_EQ(waits[1].Attr(40, 5), 0x07);
    EXPECT_TRUE(waits[2].cells == waits[0].cells);
    EXPECT_EQ(waits[4].Text(3, 6, 9), "Grid help");
    EXPECT_EQ(waits[4].Attr(1, 5), 0x07);
    EXPECT_TRUE(waits[5].cells == waits[3].cells);
    EXPECT_EQ(toolkit::currentScheme.attributes, editor.start.attributes);
}

}  // namespace
