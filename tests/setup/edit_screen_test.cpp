// The profile edit screen: moving over the 32 fields, the pick lists, F10
// and Esc, the pupil's colours, and the choice-list module underneath.
#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "setup/choice_list.h"
#include "setup/edit_screen.h"
#include "tests/setup/screens.h"
#include "tests/support/records.h"

namespace {

using setup_test::EditorMachine;
using setup_test::ExitCodeOf;
using setup_test::SetRoster;
using testsupport::Pupil;
using toolkit_test::Screen;

// Both are text attributes. 0x8A is the plain field colour 0x0A with the blink bit 0x80 added, and
// 0xD3 marks the current choice of a pick list, so the colour alone tells a highlighted field from
// a highlighted choice.
constexpr int kHighlight = 0x8A;
constexpr int kChoiceHighlight = 0xD3;

// Screen position of field n's value: the edit window's inside starts at
// column 7, row 6.
int FieldColumn(int n) {
    // One entry for each of the eight fields in a grid row, counted from 1 inside the window;
    // inside column 1 is screen column 7, hence the 6 added below. Field 7 gives 6 + 52 + 2 - 1 =
    // 59, the second cell of the two-cell timer.
    static constexpr int kColumns[8] = {21, 25, 30, 34, 39, 47, 52, 59};
    static constexpr int kWidths[8] = {1, 1, 1, 1, 3, 1, 2, 1};
    return 6 + kColumns[(n - 1) % 8] + kWidths[(n - 1) % 8] - 1;  // its last column
}
// The grid rows stand two screen rows apart: fields 1 to 8 are on row 11, field 9 starts row 13,
// and fields 25 to 32 are on row 17.
int FieldRow(int n) { return 5 + 2 * ((n - 1) / 8 + 1) + 4; }

// The field shown highlighted, 0 when none is.
int HighlightedField(const Screen& s) {
    // A second highlighted field turns the result into -1, and it stays -1 for further ones. A
    // move that fails to clear the old highlight therefore shows up in the test instead of passing
    // as a field number.
    int found = 0;
    for (int n = 1; n <= 32; ++n) {
        if (s.Attr(FieldColumn(n), FieldRow(n)) == kHighlight) found = found == 0 ? n : -1;
    }
    return found;
}

// Opens the edit screen on slot 1 of a one-student roster and runs it.
void EditFirstStudent() {
    // The edit screen works from workingRecord, so it has to be filled before the call. The tests
    // then read Slot(1) to see what was stored.
    setup::workingRecord = setup::Slot(1);
    setup::RunEditScreen();
}

// The grid is four rows of eight. Left and Right step by one and run on into the neighbouring row;
// Up and Down step by eight and stay in their column, so 5 going up becomes 5 - 8 + 32 = 29.
TEST(NextField, WrapsOverTheGridInReadingOrder) {
    const struct {
        int from;
        std::uint8_t key;
        int to;
    } cases[] = {
        {13, pc::kbd::kHome, 1},  {13, pc::kbd::kEnd, 32}, {8, pc::kbd::kRight, 9}, {1, pc::kbd::kLeft, 32},
        {32, pc::kbd::kRight, 1}, {5, pc::kbd::kUp, 29},   {29, pc::kbd::kDown, 5}, {9, pc::kbd::kUp, 1},
        {12, pc::kbd::kDown, 20}, {9, pc::kbd::kLeft, 8},
    };
    for (const auto& c : cases) {
        // The key is a byte and would be printed as a character; int() makes the message show its
        // number.
        EXPECT_EQ(setup::NextField(c.from, c.key), c.to) << "from " << c.from << " key " << int(c.key);
    }
}

TEST(EditScreen, ArrowsMoveTheHighlightAndWrap) {
    // There is one recorded screen for each wait for a key, taken before that key acts. Ten keys
    // therefore give ten screens: the first still shows field 1, and the Esc at the end is met
    // with field 32 highlighted.
    EditorMachine pc("key Left\nkey Home\nkey Right Right Right Right\nkey Up\nkey Down\nkey End\nkey Esc\n");
    SetRoster({Pupil("ANNA")});
    EditFirstStudent();
    std::vector<int> seen;
    for (const Screen& s : pc.Waits()) seen.push_back(HighlightedField(s));
    EXPECT_EQ(seen, (std::vector<int>{1, 32, 1, 2, 3, 4, 5, 29, 5, 32}));
}

TEST(EditScreen, ShowsTheRecordAndTheLayout) {
    EditorMachine pc("key Esc\n");
    SetRoster({Pupil("ANNA")});
    // Index 3 is Division, the fourth grid row, so its total is field 3 * 8 + 5 = 29. A value of
    // 70 proves that the screen shows the record and not fixed text.
    setup::Slot(1).profile[3].total = 70;
    EditFirstStudent();
    const Screen& s = pc.LastWait();
    EXPECT_EQ(setup_test::Trim(s.Text(7, 7, 68)), "ANNA");
    EXPECT_EQ(s.Text(9, 9, 58), "  Function      Range 1  Range 2  Total  Order Timer Sound");
    // The two digits of 70 end in column 47, the last cell of the three-cell total, because values
    // are aligned to the right.
    EXPECT_EQ(s.Text(9, 17, 39), "Division          1 - 9    0 - 9     70");
    EXPECT_EQ(s.Attr(FieldColumn(29), FieldRow(29)), 0x0A);
}

// Picks in the Timer list of Addition (field 7) with the default timer 5.
TEST(PickList, StartsOnTheNextLargerChoiceAndStoresOnlyOnEnter) {
    // The same keys run with both answers, and F10 follows each time. A difference in the stored
    // timer can then come only from Esc or Enter in the list.
    for (const char* answer : {"key Esc", "key Enter"}) {
        SCOPED_TRACE(answer);
        EditorMachine pc(std::string("key Right Right Right Right Right Right\nkey Enter\n") + answer +
                         "\nkey F10\n");
        // Six moves to the right are waits 0 to 5, and Enter is pressed at wait 6, so the open
        // list is first seen at wait 7.
        SetRoster({Pupil("ANNA")});
        EditFirstStudent();
        // The list of 13 timer values: columns 46..56, rows 3..17, the
        // choices from row 4; 6 is the fourth choice.
        const Screen& list = pc.Waits().at(7);
        EXPECT_EQ(list.Text(49, 7, 2), " 6");
        EXPECT_EQ(list.Attr(49, 7), kChoiceHighlight);
        EXPECT_EQ(list.Text(49, 16, 2), "30");
        EXPECT_EQ(list.Char(46, 3), 0xDB);
        EXPECT_EQ(list.Char(56, 17), 0xDB);
        EXPECT_EQ(setup::Slot(1).profile[0].timer, std::string(answer) == "key Esc" ? 5 : 6);
        // Subtraction's timer must stay at 5, which shows that the pick went to the row of the
        // chosen field only.
        EXPECT_EQ(setup::Slot(1).profile[1].timer, 5);
    }
}

TEST(PickList, DivisionRange1HasNineChoicesInTenRows) {
    // End goes to field 32 and seven steps left reach 25. The list opens at wait 9 and End acts
    // there, so wait 10 is the first screen with the last choice highlighted.
    EditorMachine pc("key End\nkey Left Left Left Left Left Left Left\nkey Enter\nkey End\nkey Enter\nkey F10\n");
    SetRoster({Pupil("ANNA")});
    EditFirstStudent();
    // Field 25's list: columns 14..23, rows 9..20; choices 1..9 on rows 10..18.
    const Screen& s = pc.Waits().at(10);
    EXPECT_EQ(s.Text(17, 10, 1), "1");
    EXPECT_EQ(s.Text(17, 18, 1), "9");
    EXPECT_EQ(s.Attr(17, 18), kChoiceHighlight);
    // Row 19 is the tenth row inside the frame and stays blank, since zero is not offered as a
    // first number for Division.
    EXPECT_EQ(s.Text(15, 19, 8), std::string(8, ' '));
    EXPECT_EQ(s.Char(14, 20), 0xDB);
    EXPECT_EQ(setup::Slot(1).profile[3].range1Low, 9);
}

TEST(PickList, UpAndDownWrapAndLeftRightStay) {
    // Sound list of Addition (field 8): 0..3, starting on 2 - Censure.
    EditorMachine pc("key Right Right Right Right Right Right Right\n"
                     "key Enter\nkey Down\nkey Down\nkey Left\nkey Right\nkey Up\nkey Up\nkey Esc\nkey Esc\n");
    SetRoster({Pupil("ANNA")});
    EditFirstStudent();
    const auto& w = pc.Waits();
    // The list: columns 54..74, rows 5..10; the labels from column 57, row 6.
    std::vector<int> rows;
    // Only the waits inside the list have the choice colour here, so screens of the edit window
    // add nothing. Row 6 is choice 1: the list starts on choice 3 for value 2, two Downs wrap to
    // 1, Left and Right stay there, and two Ups go to 4 and 3.
    for (const Screen& s : w) {
        for (int row = 6; row <= 9; ++row) {
            if (s.Attr(57, row) == kChoiceHighlight) rows.push_back(row - 5);
        }
    }
    EXPECT_EQ(rows, (std::vector<int>{3, 4, 1, 1, 1, 4, 3}));
    EXPECT_EQ(w.at(8).Text(57, 6, 12), "0 - Silent  ");
    EXPECT_EQ(w.at(8).Text(57, 9, 12), "3 - Annoy   ");
}

TEST(EditScreen, F10PutsEachRangeInOrder) {
    // Range 1 of Addition 7 and 2; Range 2 of Subtraction 4 and 4.
    EditorMachine pc("key Enter\nkey Down Down Down Down Down Down Down\nkey Enter\n"
                     "key Right\nkey Enter\nkey Up Up Up Up Up Up Up\nkey Enter\n"
                     "key Down Right\nkey Enter\nkey Down Down Down Down\nkey Enter\n"
                     "key Right\nkey Enter\nkey Home\nkey Down Down Down Down\nkey Enter\nkey F10\n");
    // Field 1 goes from 0 to 7 and field 2 from 9 down to 2, so the range is entered backwards and
    // F10 must swap it. Down and Right then lead from field 2 over 10 to 11, the start of
    // Subtraction's Range 2, where equal ends must stay as they are.
    SetRoster({Pupil("ANNA")});
    EditFirstStudent();
    const profile::OperationSettings& add = setup::Slot(1).profile[0];
    const profile::OperationSettings& sub = setup::Slot(1).profile[1];
    EXPECT_EQ(add.range1Low, 2);
    EXPECT_EQ(add.range1High, 7);
    EXPECT_EQ(sub.range2Low, 4);
    EXPECT_EQ(sub.range2High, 4);
    EXPECT_FALSE(setup::listSaved);
}

TEST(EditScreen, EscForgetsSettingsAndColours) {
    EditorMachine pc("key Enter\nkey Down\nkey Enter\ntype c\ntype b\nkey F10\nkey Esc\n");
    SetRoster({Pupil("ANNA")});
    // This is a copy taken before the edit, so later changes to the slot can't reach it.
    const profile::StudentRecord before = setup::Slot(1);
    EditFirstStudent();
    EXPECT_EQ(setup::Slot(1).profile[0].range1Low, before.profile[0].range1Low);
    EXPECT_EQ(setup::Slot(1).colours, before.colours);
    // Accepting the colours with F10 in the colour editor is not enough to mark the list as
    // changed; Esc in the edit screen drops them with the settings.
    EXPECT_TRUE(setup::listSaved);
    EXPECT_EQ(setup::roster.count, 1);
}

TEST(EditScreen, F10WithoutChangesStillStoresAndMarksTheList) {
    EditorMachine pc("key F10\n");
    SetRoster({Pupil("ANNA")});
    EditFirstStudent();
    EXPECT_FALSE(setup::listSaved);
    // The count stays at 1, so the record went back to its own slot and was not added as a second
    // ANNA.
    EXPECT_EQ(setup::roster.count, 1);
}

TEST(EditScreen, ColoursAreEditedInTheDrillSchemeAndKeptByF10) {
    // The colour editor starts on element 1; B makes it blink.
    EditorMachine pc("type C\ntype b\nkey F10\nkey F10\n");
    SetRoster({Pupil("ANNA")});
    EditFirstStudent();
    EXPECT_EQ(pc.Waits().at(1).Text(7, 6, 18), "Announcement Frame");
    // Blink is bit 7 of the attribute, so 0x5B becomes 0xDB. Element 0 keeps its value, which
    // shows that only the chosen element changed.
    EXPECT_EQ(setup::Slot(1).colours[1], 0x5B | 0x80);
    EXPECT_EQ(setup::Slot(1).colours[0], 0x40);
    // The editor's own scheme is current again.
    EXPECT_EQ(toolkit::currentScheme.names[1], "Banner / Header     ");
    EXPECT_EQ(toolkit::currentScheme.attributes[1], 0x1C);
}

TEST(EditScreen, GivesBackEveryBlockEvenWhenTheProgramEnds) {
    EditorMachine pc("key Enter\nkey Esc\nkey Esc\nkey F10\nkey Enter\n");
    SetRoster({Pupil("ANNA")});
    // The first run uses the script up to the second Esc and the next run takes the F10. The Enter
    // left over opens the pick list of the third run.
    EditFirstStudent();
    EditFirstStudent();
    EXPECT_EQ(setup::HeldBlocks(), 0);
    EXPECT_EQ(toolkit::OpenWindowCount(), 0);
    // The script runs out inside the pick list.
    EXPECT_EQ(ExitCodeOf(EditFirstStudent), pc::headless::kExitScriptEnded);
    EXPECT_EQ(setup::HeldBlocks(), 0);
}

TEST(EditScreen, PickListF1ShowsTheHelpOfItsSetting) {
    // The arguments are the grid row and the column. In these cases both ends of Range 1 give 330
    // plus the row and both ends of Range 2 give 340 plus the row, while the later columns give
    // 308 plus the column, whatever the row.
    EXPECT_EQ(setup::PickListHelpEntry(1, 1), 331);
    EXPECT_EQ(setup::PickListHelpEntry(4, 2), 334);
    EXPECT_EQ(setup::PickListHelpEntry(2, 3), 342);
    EXPECT_EQ(setup::PickListHelpEntry(3, 4), 343);
    EXPECT_EQ(setup::PickListHelpEntry(2, 5), 313);
    EXPECT_EQ(setup::PickListHelpEntry(4, 8), 316);
    // The viewer's warning names the entry that was asked for.
    EditorMachine pc(
        "key Right Right Right Right Right Right Right\nkey Enter\nkey F1\nkey Enter\nkey Esc\nkey Esc\n");
    // The help file lacks entry 316 on purpose, so F1 on Addition's Sound list brings up the
    // warning that names the number.
    pc.dir.WriteLines("numbo.hlp", {".999,1,1", "another entry"});
    SetRoster({Pupil("ANNA")});
    EditFirstStudent();
    bool shown = false;
    for (const Screen& s : pc.Waits()) {
        for (int row = 1; row <= 25; ++row) shown = shown || s.Text(7, row, 50).find("316") != std::string::npos;
    }
    EXPECT_TRUE(shown);
}

// ---- the choice-list module ----

TEST(ChoiceList, KeepsChoicesInOrderAndCutsLabels) {
    std::int16_t setting = 0;
    setup::FieldDescriptor* field = setup::NewField(3, 4, 2, 'i', setting);
    // An 'i' choice drops its label and keeps the number, while an 'S' choice keeps at most 30
    // characters of its label.
    setup::AddChoice(field->choices, 'i', "ignored", 7);
    setup::AddChoice(field->choices, 'S', std::string(40, 'x'), -2);
    setup::AddChoice(field->choices, 'n', "", 30);
    ASSERT_EQ(setup::ChoiceCount(field->choices), 3);
    EXPECT_EQ(setup::ChoiceAt(field->choices, 1)->number, 7);
    EXPECT_EQ(setup::ChoiceAt(field->choices, 1)->label, "");
    EXPECT_EQ(setup::ChoiceAt(field->choices, 2)->label, std::string(30, 'x'));
    EXPECT_EQ(setup::ChoiceAt(field->choices, 2)->value, -2);
    EXPECT_EQ(setup::ChoiceAt(field->choices, 3)->number, 30);
    EXPECT_EQ(setup::ChoiceAt(field->choices, 4), nullptr);
    // Four blocks are the field itself and its three choices. ReleaseField must give back all of
    // them and also clears the caller's pointer.
    EXPECT_EQ(setup::HeldBlocks(), 4);
    setup::ReleaseField(field);
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(setup::HeldBlocks(), 0);
}

TEST(ChoiceList, FirstHighlightIsTheFirstValueNotLess) {
    std::int16_t setting = 0;
    setup::FieldDescriptor* field = setup::NewField(1, 1, 2, 'i', setting);
    for (int v : {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 25, 30}) setup::AddChoice(field->choices, 'i', "", v);
    // The result is a position counted from 1, not a value: for 5 the first value not less is 6,
    // the fourth choice. For 22 it is 25, the twelfth, and a setting above all values falls back
    // to the last choice.
    EXPECT_EQ(setup::FirstHighlight(field->choices, 13, 5), 4);
    EXPECT_EQ(setup::FirstHighlight(field->choices, 13, 0), 1);
    EXPECT_EQ(setup::FirstHighlight(field->choices, 13, -7), 1);
    EXPECT_EQ(setup::FirstHighlight(field->choices, 13, 22), 12);
    EXPECT_EQ(setup::FirstHighlight(field->choices, 13, 31), 13);
    EXPECT_EQ(setup::FirstHighlight(field->choices, 5, 31), 5);  // only the choices shown
    setup::ReleaseField(field);
}

TEST(ChoiceList, ShowFieldRightAlignsAndWritesLongValuesWhole) {
    EditorMachine pc("");
    std::int16_t number = 7;
    std::string text = "AB";
    setup::FieldDescriptor* numberField = setup::NewField(5, 2, 3, 'i', number);
    setup::FieldDescriptor* textField = setup::NewField(5, 3, 4, 's', text);
    pc::text::SetAttr(0x07);
    setup::ShowField(*numberField, 0x1E);
    setup::ShowField(*textField, 0x2F);
    // The field reads the variable when it is shown, so the new value needs no new field. Its five
    // digits don't fit the width of 3 and run on from column 5 to column 9 uncut.
    number = 12345;
    setup::ShowField(*numberField, 0x1E);
    const Screen s = toolkit_test::Capture();
    EXPECT_EQ(s.Text(5, 3, 4), "  AB");
    EXPECT_EQ(s.Attr(5, 3), 0x2F);
    EXPECT_EQ(s.Text(5, 2, 5), "12345");
    EXPECT_EQ(s.Attr(9, 2), 0x1E);
    // ShowField uses its own attribute for the value and must put back the one that was current
    // before.
    EXPECT_EQ(s.attr, 0x07);
    setup::ReleaseField(numberField);
    setup::ReleaseField(textField);
}

TEST(ChoiceList, MapNavigationKeyPicksTheArgumentOfTheKey) {
    using namespace pc::kbd;
    const std::pair<std::uint8_t, std::int16_t> cases[] = {
        {kUp, 1}, {kLeft, 2}, {kDown, 3}, {kRight, 4}, {kHome, 5}, {kEnd, 6},
    };
    // The six results are all different, so two arguments taken in the wrong order would fail the
    // test.
    for (const auto& [key, expected] : cases) EXPECT_EQ(setup::MapNavigationKey(key, 1, 2, 3, 4, 5, 6), expected);
}

}  // namespace
