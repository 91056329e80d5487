// The student list's paging and keys, the add and delete dialogs, and the
// warnings of the main loop.
#include <gtest/gtest.h>

#include "platform/close_request.h"
#include "platform/keyboard.h"
#include "profile/drill_colours.h"
#include "setup/add_delete.h"
#include "setup/messages.h"
#include "setup/student_list.h"
#include "tests/setup/screens.h"
#include "tests/support/records.h"
#include "toolkit/screen.h"

namespace {

using setup_test::EditorMachine;
using setup_test::RosterNames;
using setup_test::SetRoster;
using setup_test::Trim;
using testsupport::NumberedPupils;
using testsupport::Pupil;
using toolkit_test::Screen;

// The list window's inside: columns 59..79, rows 4..23.
std::string ListName(const Screen& s, int row) { return Trim(s.Text(59, 3 + row, 20)); }

// The highlighted line, 0 when none.
int HighlightRow(const Screen& s) {
    for (int row = 1; row <= 20; ++row) {
        if (s.Attr(59, 3 + row) == 0x8A) return row;
    }
    return 0;
}

// What one wait for a key showed: the name on the top line and the highlighted line. The
// comparison and the printer below let whole sequences be compared, and a mismatch reads like
// "S020@1".
struct Page {
    std::string first;
    int row;
    bool operator==(const Page&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Page& p) { return out << p.first << "@" << p.row; }

// The screen is captured at each wait, before the key is taken. The first page is thus the list as
// it opened, and page n shows the effect of key n - 1.
std::vector<Page> Pages(const EditorMachine& pc) {
    std::vector<Page> pages;
    for (const Screen& s : pc.Waits()) pages.push_back({ListName(s, 1), HighlightRow(s)});
    return pages;
}

TEST(StudentList, PagesMoveBy19AndShareOneName) {
    EditorMachine pc(
        "key PgDn\nkey PgDn\nkey PgUp\nkey Down\nkey Ctrl-End\nkey End\nkey Ctrl-Home\nkey Up\ntype e\n");
    SetRoster(NumberedPupils(45));
    const std::uint8_t key = setup::ShowStudentList();
    EXPECT_EQ(key, 'e');
    EXPECT_EQ(Pages(pc), (std::vector<Page>{{"S001", 1},
                                            {"S020", 1},
                                            {"S026", 1},
                                            {"S007", 1},
                                            {"S007", 2},
                                            {"S026", 1},
                                            {"S026", 20},
                                            {"S001", 1},
                                            {"S001", 20}}));
    EXPECT_EQ(ListName(pc.Waits().at(2), 20), "S045");
    EXPECT_EQ(setup::currentIndex, 20);
}

// With a single name, wrapping and paging both have to end where they began.
TEST(StudentList, OneStudentKeepsTheHighlightOnLineOne) {
    EditorMachine pc("key Up\nkey Down\nkey Home\nkey End\nkey PgUp\nkey PgDn\nkey Ctrl-Home\nkey Ctrl-End\n"
                     "key Ctrl-PgUp\nkey Ctrl-PgDn\ntype D\n");
    SetRoster({Pupil("*** DEFAULT PROFILE")});
    EXPECT_EQ(setup::ShowStudentList(), 'D');
    for (const Page& p : Pages(pc)) EXPECT_EQ(p, (Page{"*** DEFAULT PROFILE", 1}));
    EXPECT_EQ(setup::currentIndex, 1);
}

TEST(StudentList, ReopensWithAFullPageAndTheFirstLineSelected) {
    EditorMachine pc("type a\n");
    SetRoster(NumberedPupils(30));
    setup::currentIndex = 25;
    EXPECT_EQ(setup::ShowStudentList(), 'a');
    EXPECT_EQ(Pages(pc), (std::vector<Page>{{"S011", 1}}));
    EXPECT_EQ(ListName(pc.LastWait(), 20), "S030");
    EXPECT_EQ(setup::currentIndex, 11);
    EXPECT_EQ(toolkit::OpenWindowCount(), 0);
}

TEST(StudentList, OnlyTheActionLettersAndEscLeave) {
    // F10 and Del have the scan codes of D and S; Enter and other letters do nothing.
    EditorMachine pc("key F10\nkey Del\nkey Enter\ntype x\nkey Down\nkey F1\nkey Esc\nkey Down\nkey Esc\n");
    SetRoster(NumberedPupils(5));
    EXPECT_EQ(setup::ShowStudentList(), pc::kbd::kEsc);
    // The first Esc only closes the warning that F1 opened. The Down after it still moves the
    // list, from 2 to 3; had that Esc left the list, the index would be 2.
    EXPECT_EQ(setup::currentIndex, 3);
    const Screen& s = pc.LastWait();
    EXPECT_EQ(Trim(s.Text(2, 25, 78)), "Esc-Quit   A-Add Student  E-Edit Student  D-Delete Student  S-Save  F1-Help");
}

// ---- add ----

TEST(AddStudent, TrimsAndCapitalisesTheNameAndCopiesTheTemplate) {
    // The first blank after "type" separates the command from its text. The blanks around the name
    // are dropped, but the two inside it stay.
    EditorMachine pc("type   anna  lee  \nkey Enter\nkey F10\n");
    profile::StudentRecord tom = Pupil("TOM");
    tom.profile[2].total = 30;
    tom.colours[0] = 0x1E;
    SetRoster({Pupil("*** DEFAULT PROFILE"), Pupil("BEN"), tom});
    // The selected student is the template, so the new record must carry TOM's total of 30 and his
    // first colour, not the values from slot 1.
    setup::currentIndex = 3;
    setup::AddStudent();
    EXPECT_EQ(RosterNames(), (std::vector<std::string>{"*** DEFAULT PROFILE", "ANNA  LEE", "BEN", "TOM"}));
    EXPECT_EQ(setup::Slot(2).profile[2].total, 30);
    EXPECT_EQ(setup::Slot(2).colours[0], 0x1E);
    EXPECT_FALSE(setup::listSaved);
    // The index is a position, not a student: ANNA went in at slot 2, so slot 3 now holds BEN and
    // TOM is at 4.
    EXPECT_EQ(setup::currentIndex, 3);
}

TEST(AddStudent, NamesAreCutTo20AndAnEmptyNameIsAskedAgain) {
    // An empty name and one of blanks only are both turned down, and the prompt stays for the next
    // try. Of the 25 letters typed then, a to t are kept.
    EditorMachine pc("key Enter\ntype    \nkey Enter\ntype abcdefghijklmnopqrstuvwxy\nkey Enter\nkey F10\n");
    SetRoster({Pupil("*** DEFAULT PROFILE")});
    setup::AddStudent();
    EXPECT_EQ(RosterNames(), (std::vector<std::string>{"*** DEFAULT PROFILE", "ABCDEFGHIJKLMNOPQRST"}));
}

TEST(AddStudent, EscAtTheNameOrInTheEditScreenChangesNothing) {
    // The second script gets as far as changing a value through a pick list. That change is made
    // to the working record only, so Esc in the edit screen drops it along with the new name.
    for (const char* script :
         {"type bob\nkey Esc\n", "type bob\nkey Enter\nkey Enter\nkey Down\nkey Enter\nkey Esc\n"}) {
        EditorMachine pc(script);
        SetRoster({Pupil("*** DEFAULT PROFILE"), Pupil("ZED")});
        setup::AddStudent();
        EXPECT_EQ(RosterNames(), (std::vector<std::string>{"*** DEFAULT PROFILE", "ZED"}));
        EXPECT_TRUE(setup::listSaved);
        EXPECT_EQ(toolkit::OpenWindowCount(), 0);
    }
}

TEST(AddStudent, AnExistingNameReplacesThatStudent) {
    EditorMachine pc("type ben\nkey Enter\nkey F10\n");
    profile::StudentRecord ben = Pupil("BEN");
    // Differs from the template's sound of 2, so the check at the end can tell a replaced record
    // from one left alone.
    ben.profile[0].sound = 0;
    SetRoster({Pupil("*** DEFAULT PROFILE"), ben, Pupil("ZED")});
    setup::AddStudent();
    EXPECT_EQ(setup::roster.count, 3);
    EXPECT_EQ(setup::Slot(2).profile[0].sound, 2);  // the default profile's, from slot 1
}

TEST(AddStudent, AFullRosterRefusesANewNameWithAWarning) {
    // The refusal comes only when F10 tries to store the record, after the name and the edit
    // screen. The last Enter closes the warning.
    EditorMachine pc("type newcomer\nkey Enter\nkey F10\nsnap full\nkey Enter\n");
    SetRoster(NumberedPupils(200));
    setup::AddStudent();
    EXPECT_EQ(setup::roster.count, 200);
    EXPECT_TRUE(setup::listSaved);
    const Screen& s = pc.LastWait();
    EXPECT_EQ(s.Text(36, 6, 9), " WARNING ");
    EXPECT_EQ(s.Attr(19, 6), 0xCE);
    EXPECT_EQ(Trim(s.Text(20, 8, 40)), "The list is full: 200 students");
    EXPECT_EQ(toolkit::OpenWindowCount(), 0);
}

// ---- delete ----

TEST(DeleteStudent, OnlyYDeletesAndOtherKeysWaitForTheAnswer) {
    // Enter as the first key means no. After F1 it only closes the help warning, and the question
    // still waits for its Y. F10, Up and Del are passed over without counting as an answer.
    const struct {
        const char* script;
        bool deleted;
    } cases[] = {
        {"type Y\n", true},
        {"type y\n", true},
        {"type n\n", false},
        {"key Esc\n", false},
        {"key Enter\n", false},
        {"key F10\nkey Up\nkey Del\ntype y\n", true},
        {"key F1\nkey Enter\ntype Y\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EditorMachine pc(c.script);
        SetRoster({Pupil("ANN"), Pupil("BEN"), Pupil("CAL")});
        setup::currentIndex = 2;
        setup::DeleteStudent();
        EXPECT_EQ(RosterNames(), c.deleted ? (std::vector<std::string>{"ANN", "CAL"})
                                           : (std::vector<std::string>{"ANN", "BEN", "CAL"}));
        EXPECT_EQ(setup::listSaved, !c.deleted);
        // The index stays at 2, which is CAL once BEN is gone.
        EXPECT_EQ(setup::currentIndex, 2);
        // The first wait comes before any answer, so the question has to name the selected student
        // already.
        EXPECT_EQ(Trim(pc.Waits().at(0).Text(16, 14, 40)), "BEN");
        EXPECT_EQ(pc.Waits().at(0).Attr(30, 16), 0x8A);
    }
}

// The only student gets a notice instead of the question, so the Y merely closes it.
TEST(DeleteStudent, TheLastStudentIsNeverDeleted) {
    EditorMachine pc("type Y\n");
    SetRoster({Pupil("*** DEFAULT PROFILE")});
    setup::DeleteStudent();
    EXPECT_EQ(setup::roster.count, 1);
    EXPECT_TRUE(setup::listSaved);
    const Screen& s = pc.Waits().at(0);
    EXPECT_EQ(Trim(s.Text(16, 13, 40)), "You canNOT delete");
    EXPECT_EQ(Trim(s.Text(16, 15, 40)), "the LAST student profile");
}

// ---- warnings ----

TEST(CloseRequest, EndsAtOnceWhenSavedAndAsksOtherwise) {
    {
        // With nothing to lose, the answer must come without a wait, as the script has no key to
        // give.
        EditorMachine pc("");  // no key may be read
        setup::listSaved = true;
        EXPECT_TRUE(setup::ConfirmCloseRequest());
    }
    const struct {
        const char* script;
        bool endNow;
    } cases[] = {{"key Esc\n", true}, {"type x\n", false}, {"key F10\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EditorMachine pc(c.script);
        setup::listSaved = false;
        // Asked while a pupil's colours are edited: the drill scheme is current.
        toolkit::SetColourScheme(profile::kDrillElementNames, profile::kDrillDefaultColours);
        // One colour is changed by hand, so the check below covers the colours in use at that
        // moment and not just which scheme was chosen.
        toolkit::currentScheme.attributes[14] = 0x11;
        toolkit_test::FillScreen();
        const Screen before = toolkit_test::Capture();
        // The handler is global, so it is taken out again right after the call, or it would stay
        // in place for later tests.
        pc::SetCloseRequestHandler(setup::ConfirmCloseRequest);
        EXPECT_EQ(pc::CloseRequested(), c.endNow);
        pc::SetCloseRequestHandler(nullptr);
        const Screen& warning = pc.Waits().at(0);
        EXPECT_EQ(Trim(warning.Text(20, 8, 40)), "You may have made changes");
        // The same frame colour as the full-list warning: the editor's colours are used although
        // the drill's scheme is current, and that scheme must be back afterwards.
        EXPECT_EQ(warning.Attr(19, 6), 0xCE);
        const Screen after = toolkit_test::Capture();
        // The warning has to put back each cell it covered, since the screen underneath carries on
        // if the close is refused.
        EXPECT_EQ(after.cells, before.cells);
        EXPECT_EQ(toolkit::currentScheme.attributes[14], 0x11);
        // An extended key is taken whole: nothing is left for the screen underneath.
        EXPECT_TRUE(pc::kbd::BufferEmpty());
    }
}

// The key z has no meaning of its own here. Both the window's frame and the bottom line must say
// that any key will do.
TEST(SaveConfirmation, ShowsTheMessageAndTakesOneKey) {
    EditorMachine pc("type z\n");
    setup::ShowSaveConfirmation();
    const Screen& s = pc.Waits().at(0);
    EXPECT_EQ(Trim(s.Text(11, 14, 40)), "List has been Saved");
    EXPECT_EQ(Trim(s.Text(2, 25, 78)), "Type Any Key to Continue");
    EXPECT_EQ(s.Text(18, 12, 27), " Press Any Key to Continue ");
}

}  // namespace
