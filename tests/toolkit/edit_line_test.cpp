/*
 * Drives the line editor with scripted keys on a virtual screen and checks the text it leaves, the
 * key that ended it and the look of the field along the way. A test builds a Machine first,
 * because that attaches the backend and resets the toolkit, then calls EditLine, mostly through a
 * small wrapper, which uses up the script. Some tests judge the returned text and key, others the
 * screens recorded at each wait, where screen i shows the state after i keys.
 */
#include <gtest/gtest.h>

#include <string>

#include "machine.h"
#include "platform/runtime.h"
#include "toolkit/screen.h"

namespace {

using toolkit_test::Capture;
using toolkit_test::FillScreen;
using toolkit_test::Machine;
using toolkit_test::Screen;

// The field of these tests: screen column 20, row 10, width 8, so the field
// is columns 20 to 28 of row 10.
constexpr int kX = 20, kY = 10, kWidth = 8;
constexpr toolkit::AttributeWord kFieldAttr = 0x1F;

struct EditResult {
    std::string text;
    std::uint8_t lastKey = 0;
};

// EditLine changes its text argument in place, so it works on a copy inside the result and the
// caller's start text stays as it was.
EditResult Edit(const std::string& start, std::int16_t help = 0) {
    EditResult r{start, 0};
    toolkit::EditLine(r.text, kX, kY, kWidth, help, kFieldAttr, r.lastKey);
    return r;
}

struct KeysCase {
    std::string start;
    std::string script;
    std::string text;
    std::uint8_t lastKey;
};

// The cursor begins before the first character, so Z typed over ANNA gives ZNNA, and Left there or
// Right past the end goes no further. Esc gives back the starting text: BOB typed over ANNA is
// dropped. Of ~ and }, just } is accepted. Twelve letters are kept in a field of width 8, because
// the width limits the view, not the text.
TEST(EditLine, KeySequences) {
    const KeysCase cases[] = {
        {"", "key Enter", "", 13},
        {"ANNA", "key Backspace Esc", "ANNA", 27},
        {"ANNA", "key End\ntype B\nkey Enter", "ANNAB", 13},
        {"ANNA", "key Home Ins\ntype X\nkey Enter", "XANNA", 13},
        {"ANNA", "key Home\ntype X\nkey Enter", "XNNA", 13},
        {"ANNA", "key Home Del Enter", "NNA", 13},
        {"ANNA", "key Home Backspace Enter", "ANNA", 13},
        {"ANNA", "key End Backspace Backspace Enter", "AN", 13},
        {"ANNA", "key End Left Backspace Enter", "ANA", 13},
        {"ANNA", "key Right Right Del Enter", "ANA", 13},
        {"ANNA", "key End Del Enter", "ANNA", 13},
        {"ANNA", "key Right Right Right Right Right\ntype !\nkey Enter", "ANNA!", 13},
        {"ANNA", "key Left\ntype Z\nkey Enter", "ZNNA", 13},
        {"ANNA", "key Ins Ins\ntype Z\nkey Enter", "ZNNA", 13},
        {"ANNA", "type BOB\nkey Esc", "ANNA", 27},
        {"", "type anna lee\nkey Enter", "anna lee", 13},
        {"ANNA", "key End\ntype ~}\nkey Enter", "ANNA}", 13},
        {"ANNA", "key End 0x7F 0x01 0x09 0xE1 PgUp F2 Up\nkey Enter", "ANNA", 13},
        {"ANNA", "key F1 Enter", "ANNA", 13},  // no help entry: F1 does nothing
        {"", "type ABCDEFGHIJKL\nkey Enter", "ABCDEFGHIJKL", 13},
    };
    for (const KeysCase& c : cases) {
        // A new Machine for each row, so that leftover keys or toolkit state cannot reach the next
        // one.
        Machine machine(c.script);
        const EditResult r = Edit(c.start);
        EXPECT_EQ(r.text, c.text) << c.start << " / " << c.script;
        EXPECT_EQ(r.lastKey, c.lastKey) << c.start << " / " << c.script;
    }
}

// One script feeds both calls: the first takes Ins and Enter, the second X and Enter. Had insert
// mode survived, the second result would be XANNA.
TEST(EditLine, EveryCallStartsInOverwriteMode) {
    Machine machine("key Ins\nkey Enter\ntype X\nkey Enter");
    Edit("ANNA");
    EXPECT_EQ(Edit("ANNA").text, "XNNA");
}

// B arrives before the editor asks for its next key and must be dropped, which gives A and not AB.
TEST(EditLine, KeyTypedWhileBusyIsLost) {
    Machine machine("type A\nahead type B\nkey Enter");
    EXPECT_EQ(Edit("").text, "A");
}

TEST(EditLine, RestoresWindowCursorAttributeAndEmptiesTheKeyboard) {
    Machine machine("type Z\nkey Enter\nahead type Q");
    FillScreen();
    // The field is still expected at screen columns 20 to 28: its position counts from the
    // screen's corner, not from this window's.
    pc::text::SetWindow(2, 2, 50, 20);
    pc::text::GotoXY(9, 4);
    pc::text::SetAttr(0x4E);
    const Screen before = Capture();
    const EditResult r = Edit("ANNA");
    EXPECT_EQ(r.text, "ZNNA");
    const Screen after = Capture();
    EXPECT_TRUE(toolkit_test::SameWindow(after.window, before.window));
    EXPECT_EQ(after.cursorX, 9);
    EXPECT_EQ(after.cursorY, 4);
    EXPECT_EQ(after.attr, 0x4E);
    EXPECT_TRUE(pc::kbd::BufferEmpty());
    // The field keeps the edited text; the cells round it are untouched.
    EXPECT_EQ(after.Text(kX, kY, kWidth + 1), "ZNNA     ");
    EXPECT_EQ(after.Attr(kX + kWidth, kY), kFieldAttr);
    EXPECT_EQ(after.Char(kX - 1, kY), before.Char(kX - 1, kY));
    EXPECT_EQ(after.Char(kX + kWidth + 1, kY), before.Char(kX + kWidth + 1, kY));
    EXPECT_EQ(after.Text(1, kY - 1, 80), before.Text(1, kY - 1, 80));
}

TEST(EditLine, FieldShowsTextAndCursor) {
    Machine machine("key End\nkey Left\nkey Backspace\ntype XY\nkey Home\nkey Enter");
    FillScreen();
    Edit("ABCDEFGHIJ");
    const auto& waits = machine.Waits();
    // Seven keys give seven waits. ASSERT stops here on a wrong count, as the indexes below would
    // read past the list.
    ASSERT_EQ(waits.size(), 7u);
    // A text longer than the width shows its first 8 characters at first.
    EXPECT_EQ(waits[0].Text(kX, kY, kWidth + 1), "ABCDEFGH ");
    EXPECT_EQ(waits[0].Attr(kX, kY), kFieldAttr);
    EXPECT_EQ(waits[0].CursorColumn(), kX);
    // End: the last 8 characters, the cursor in the extra column.
    EXPECT_EQ(waits[1].Text(kX, kY, kWidth + 1), "CDEFGHIJ ");
    EXPECT_EQ(waits[1].CursorColumn(), kX + kWidth);
    // Left: the cursor before J.
    EXPECT_EQ(waits[2].CursorColumn(), kX + kWidth - 1);
    // Backspace: ABCDEFGHJ, nine characters; the view shows the last 8.
    EXPECT_EQ(waits[3].Text(kX, kY, kWidth + 1), "BCDEFGHJ ");
    EXPECT_EQ(waits[3].CursorColumn(), kX + kWidth - 1);
    // X overwrites J, then Y is appended: ABCDEFGHXY.
    EXPECT_EQ(waits[4].Text(kX, kY, kWidth + 1), "BCDEFGHX ");
    EXPECT_EQ(waits[4].CursorColumn(), kX + kWidth);
    EXPECT_EQ(waits[5].Text(kX, kY, kWidth + 1), "CDEFGHXY ");
    EXPECT_EQ(waits[5].CursorColumn(), kX + kWidth);
    // Home: the view starts at the cursor.
    EXPECT_EQ(waits[6].Text(kX, kY, kWidth + 1), "ABCDEFGH ");
    EXPECT_EQ(waits[6].CursorColumn(), kX);
    EXPECT_EQ(waits[6].CursorRow(), kY);
}

// Two Backspaces at the end turn ANNA into AN, then Q inserted at the start makes QAN. The freed
// cells must become blanks in the field's attribute, up to the extra column.
TEST(EditLine, ShortTextKeepsTheFieldBlankBehindIt) {
    Machine machine("key End Backspace Backspace\nkey Home Ins\ntype Q\nkey Enter");
    Edit("ANNA");
    const auto& waits = machine.Waits();
    ASSERT_EQ(waits.size(), 7u);
    EXPECT_EQ(waits[0].Text(kX, kY, kWidth + 1), "ANNA     ");
    EXPECT_EQ(waits[3].Text(kX, kY, kWidth + 1), "AN       ");
    EXPECT_EQ(waits[3].CursorColumn(), kX + 2);
    EXPECT_EQ(waits[6].Text(kX, kY, kWidth + 1), "QAN      ");
    EXPECT_EQ(waits[6].CursorColumn(), kX + 1);
    for (int col = kX; col <= kX + kWidth; ++col) EXPECT_EQ(waits[6].Attr(col, kY), kFieldAttr);
}

// A and B would append to the 255 characters. C needs Ins to be on: in overwrite mode it would
// replace the first x and not lengthen the text.
TEST(EditLine, FullTextTakesNoMoreCharacters) {
    Machine machine("key End\ntype AB\nkey Home Ins\ntype C\nkey Enter");
    const std::string full(255, 'x');
    const EditResult r = Edit(full);
    EXPECT_EQ(r.text, full);
}

TEST(EditLine, FOneShowsHelpAndComesBackToTheField) {
    toolkit_test::TempDir dir;
    dir.WriteLines("numbo.hlp", {".100,40,3", "Type your name."});
    Machine machine("key F1\nkey Space\ntype B\nkey Enter");
    // Set after the Machine is built, because its constructor resets the colour scheme.
    toolkit::currentScheme.attributes[toolkit::kHelpFrameElement] = 0x3E;
    toolkit::currentScheme.attributes[toolkit::kHelpTextElement] = 0x30;
    FillScreen();
    const EditResult r = Edit("ANNA", 100);
    // Space closed the help window instead of reaching the field.
    EXPECT_EQ(r.text, "BNNA");
    const auto& waits = machine.Waits();
    ASSERT_EQ(waits.size(), 4u);
    const Screen& help = waits[1];
    EXPECT_EQ(help.Char(40, 3), 0xC9);
    EXPECT_EQ(help.Attr(40, 3), 0x3E);
    EXPECT_EQ(help.Text(42, 4, 15), "Type your name.");
    EXPECT_EQ(help.Attr(42, 4), 0x30);
    // Back in the field: same screen as before F1, cursor in the field.
    EXPECT_TRUE(waits[2].cells == waits[0].cells);
    EXPECT_EQ(waits[2].CursorColumn(), kX);
    EXPECT_EQ(waits[2].CursorRow(), kY);
}

// The editor takes A, then waits with the script used up. The resulting ProgramExit has to pass
// through EditLine to the caller.
TEST(EditLine, WaitingWithNoKeysLeftEndsTheProgram) {
    Machine machine("type A");
    std::string text;
    std::uint8_t last = 0;
    try {
        toolkit::EditLine(text, kX, kY, kWidth, 0, kFieldAttr, last);
        FAIL() << "EditLine returned";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 90);
    }
}

}  // namespace
