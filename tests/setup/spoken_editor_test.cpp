// What a screen reader hears in the editor: the entry the highlighter is on
// and where it stands (with the function bar's keys as a screen opens), a value with its row and column, a pick
// list's value now and the one moved to, and the value a closing pick list leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/add_delete.h"
#include "setup/edit_screen.h"
#include "setup/messages.h"
#include "setup/student_list.h"
#include "tests/setup/screens.h"
#include "tests/support/records.h"

namespace {

using setup_test::EditorMachine;
using setup_test::SetRoster;
using testsupport::Pupil;
using Words = std::vector<std::string>;

TEST(SpokenEditor, TheListSaysTheEntryAndItsPlace) {
    // The highlighter goes down past the end and round to the top.
    EditorMachine pc("key Down\nkey Down\nkey Down\nkey Up\ntype e\n");
    SetRoster({Pupil("ANNA"), Pupil("PIA"), Pupil("ZOE")});
    EXPECT_EQ(setup::ShowStudentList(), 'e');
    EXPECT_EQ(pc.machine.backend->Spoken(),
              (Words{"Students: ANNA, 1 of 3\nEsc-Quit A-Add Student E-Edit Student D-Delete Student S-Save F1-Help",
                     "PIA, 2 of 3", "ZOE, 3 of 3", "ANNA, 1 of 3", "ZOE, 3 of 3"}));
}

TEST(SpokenEditor, TheEditScreenSaysEachValueWithItsRowAndColumn) {
    // Field 1 (Addition, Range 1 from), 2, then Subtraction's row along to
    // its Sound, the last field, and round from there to the first.
    EditorMachine pc(
        "key Right\nkey Down\nkey Right Right Right\nkey Right\nkey Right Right\nkey End\nkey Right\nkey Esc\n");
    SetRoster({Pupil("PIA")});
    setup::Slot(1).profile[1].total = 40;
    setup::Slot(1).profile[1].order = 1;
    setup::Slot(1).profile[1].sound = 2;
    setup::Slot(1).profile[3].sound = 3;
    setup::workingRecord = setup::Slot(1);
    setup::RunEditScreen();
    EXPECT_EQ(pc.machine.backend->Spoken(),
              (Words{"Edit Student Profile for PIA: Addition, Range 1 from: 0\n"
                     "Esc-Forget Changes F10-Keep Changes Enter-Change Value C-Colors F1-Help",
                     "Addition, Range 1 to: 9", "Subtraction, Range 1 to: 9", "Subtraction, Range 2 from: 0",
                     "Subtraction, Range 2 to: 9", "Subtraction, Total: 40", "Subtraction, Order: 1 - Sorted Order",
                     "Subtraction, Timer: 5", "Subtraction, Sound: 2 - Censure", "Division, Sound: 3 - Annoy",
                     "Addition, Range 1 from: 0"}));
}

TEST(SpokenEditor, APickListSaysItsValueNowTheOneMovedToAndTheOneItLeaves) {
    struct Case {
        const char* what;
        const char* closing;
        const char* left;  // what the edit screen says once the list is closed
    };
    const Case cases[] = {
        {"Enter keeps the value moved to", "key Enter", "Addition, Total: 30"},
        {"Esc keeps the old value", "key Esc", "Addition, Total: 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorMachine pc(std::string("key End\nkey Home\nkey Right Right Right Right\nkey Enter\nkey Down\n") +
                         c.closing + "\nkey Esc\n");
        SetRoster({Pupil("ANNA")});
        setup::Slot(1).profile[0].total = 20;
        setup::workingRecord = setup::Slot(1);
        setup::RunEditScreen();
        const Words& spoken = pc.machine.backend->Spoken();
        ASSERT_GE(spoken.size(), 4u);
        const Words tail(spoken.end() - 4, spoken.end());
        EXPECT_EQ(tail, (Words{"Addition, Total: 20",
                               "Addition, Total, now 20, pick from 11: 20, 3 of 11\n"
                               "F1-Help Enter-Keep New Value Esc-Keep Old Value",
                               "30, 4 of 11", c.left}));
    }
}

TEST(SpokenEditor, ADialogSaysItsOwnWordsNotWhatItCovers) {
    struct Case {
        const char* what;
        int pupils;
        void (*open)();
        const char* words;
    };
    const Case cases[] = {
        {"the question before a delete", 2, setup::DeleteStudent,
         "Delete Student\nDo you REALLY want to delete\nANNA\n??? Y/N ???\n"
         "F1-Help Y-Yes; Delete Student Any Other Key-Forget it"},
        {"the last pupil cannot go", 1, setup::DeleteStudent,
         "Delete Student\nYou canNOT delete\nthe LAST student profile"},
        {"a warning", 1, [] { setup::ShowWarning("The list is full: 200 students", "This student was NOT added"); },
         "WARNING\nThe list is full: 200 students\nThis student was NOT added\nPress Any Key to Continue"},
    };
    for (const Case& c : cases) {
        EditorMachine pc("type n\n");
        std::vector<profile::StudentRecord> records = {Pupil("ANNA"), Pupil("PIA")};
        records.resize(static_cast<std::size_t>(c.pupils));
        SetRoster(records);
        setup::DrawWelcomeScreen();  // words around the dialog it must not say
        c.open();
        EXPECT_EQ(pc.machine.backend->Spoken(), (Words{c.words})) << c.what;
    }
}

}  // namespace
