// Whole runs of numbo-setup on the virtual PC through numbo-headless: key
// scripts, screen snapshots and the files left in the classroom folder.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"
#include "platform/runtime.h"
#include "setup/program.h"
#include "setup/roster.h"
#include "tests/support/classroom.h"
#include "tests/support/records.h"

namespace {

using testsupport::Cells;
using testsupport::Classroom;
using testsupport::NumberedPupils;
using testsupport::ParseRoster;
using testsupport::Pupil;
using testsupport::RosterBytes;

// Reduces a roster file to its names in file order, for tests where the settings don't matter.
std::vector<std::string> Names(const std::string& bytes) {
    std::vector<std::string> names;
    for (const auto& r : ParseRoster(bytes)) names.push_back(r.name);
    return names;
}

// The search goes row by row, so a text that the program breaks over two screen rows is not found;
// callers pass a part that stands on one row.
bool ScreenHas(const Classroom& room, const std::string& snapshot, const std::string& text) {
    for (const std::string& row : room.Rows(snapshot)) {
        if (row.find(text) != std::string::npos) return true;
    }
    return false;
}

// The name on line `line` of the student list.
std::string ListLine(const Classroom& room, const std::string& snapshot, int line) {
    std::string name = Cells(room.Rows(snapshot).at(static_cast<std::size_t>(2 + line)), 59, 20);
    // On a blank line nothing is found and the first erase empties the string. The second then
    // starts at npos + 1, which is 0, and erases nothing, so the result is an empty name.
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

const std::string kDefaultFile = RosterBytes({setup::DefaultRecord()});

// With no roster in the folder the program writes one that holds just the default record, even
// though the teacher saves nothing.
TEST(SetupRun, FirstStartMakesTheDefaultFile) {
    Classroom room;
    ASSERT_EQ(room.Run("setup", "snap help\nkey Enter\nsnap list\nkey Esc\n"), 0) << room.Stderr();
    EXPECT_TRUE(ScreenHas(room, "help", "Numbo Setup - the teacher's list of pupil profiles"));
    EXPECT_EQ(ListLine(room, "list", 1), "*** DEFAULT PROFILE");
    // Attrs counts rows and columns from 0, so this is row 4, column 59: the first cell of the
    // first name, which carries the highlight.
    EXPECT_EQ(room.Attrs("list").at(3).at(58), 0x8A);
    EXPECT_EQ(Cells(room.Rows("list").at(0), 26, 29), "Numbotron v 3.5     Jan, 1992");
    EXPECT_EQ(room.ReadFile("numbo.cfg"), kDefaultFile);
    // There is no numbo.cfx, because no earlier roster existed to be kept. The lock file stays in
    // the folder after the program has ended.
    EXPECT_EQ(room.FileNames(), (std::vector<std::string>{"numbo.cfg", "numbo.hlp", "numbo.lck"}));
}

TEST(SetupRun, AddAStudentSaveAndLeave) {
    Classroom room;
    // The name is typed in small letters with blanks around it; it must be stored in capitals and
    // without them, while the blank between the words stays.
    ASSERT_EQ(room.Run("setup", "key Enter\ntype a\ntype   anna lee  \nsnap name\nkey Enter\nsnap edit\nkey F10\n"
                                "type s\nsnap saved\nkey Enter\nsnap list\nkey Esc\n"),
              0)
        << room.Stderr();
    EXPECT_TRUE(ScreenHas(room, "name", "Type Signon Name of"));
    EXPECT_TRUE(ScreenHas(room, "edit", "ANNA LEE"));
    EXPECT_TRUE(ScreenHas(room, "saved", "List has been Saved"));
    // The new name comes second because '*' sorts before the letters.
    EXPECT_EQ(ListLine(room, "list", 2), "ANNA LEE");
    // A new student starts with the default settings, so the expected record differs from the
    // default one in its name only.
    profile::StudentRecord anna = setup::DefaultRecord();
    anna.name = "ANNA LEE";
    EXPECT_EQ(room.ReadFile("numbo.cfg"), RosterBytes({setup::DefaultRecord(), anna}));
    // The backup holds the roster as it was before the save, here the default file written at the
    // start.
    EXPECT_EQ(room.ReadFile("numbo.cfx"), kDefaultFile);
}

TEST(SetupRun, EditATimerFrom5To6) {
    Classroom room;
    const std::string original = RosterBytes({setup::DefaultRecord(), Pupil("ANNA"), Pupil("BEN")});
    room.WriteFile("numbo.cfg", original);
    // Down selects ANNA, the second record, and six moves to the right lead from field 1 to field
    // 7, the timer. The list opens on 6, the next choice above 5, so Enter alone changes the
    // value.
    ASSERT_EQ(room.Run("setup", "key Enter\nkey Down\ntype e\nkey Right Right Right Right Right Right\nkey Enter\n"
                                "snap timer\nkey Enter\nsnap kept\nkey F10\ntype s\nkey Enter\nkey Esc\n"),
              0)
        << room.Stderr();
    EXPECT_EQ(Cells(room.Rows("timer").at(6), 49, 2), " 6");
    EXPECT_EQ(Cells(room.Rows("kept").at(10), 58, 2), " 6");
    std::string expected = original;
    // Comparing the whole file with one changed byte also proves that the other records and
    // settings came through the save untouched. ANNA is record 1 counted from 0, hence one record
    // size.
    expected[profile::kRecordSize + profile::kProfileOffset + 12] = 6;  // ANNA's Addition timer
    EXPECT_EQ(room.ReadFile("numbo.cfg"), expected);
    EXPECT_EQ(room.ReadFile("numbo.cfx"), original);
}

TEST(SetupRun, EscInTheEditScreenForgetsEverything) {
    Classroom room;
    const std::string original = RosterBytes({Pupil("ANNA"), Pupil("BEN")});
    room.WriteFile("numbo.cfg", original);
    // Esc at the list ends at once: nothing is left unsaved.
    ASSERT_EQ(room.Run("setup", "key Enter\ntype e\nkey Enter\nkey Down\nkey Enter\ntype c\ntype b\nkey F10\n"
                                "key Esc\nkey Esc\n"),
              0)
        << room.Stderr();
    EXPECT_EQ(room.ReadFile("numbo.cfg"), original);
    // The missing backup shows that no save took place at all, which the unchanged roster alone
    // would not prove.
    EXPECT_FALSE(room.Exists("numbo.cfx"));
}

// Only y deletes; n and Esc both leave the list alone. The last student can't be deleted, so there
// y merely answers the message.
TEST(SetupRun, DeleteWithYWithAnotherKeyAndTheLastStudent) {
    const struct {
        std::vector<std::string> roster;
        const char* answer;
        std::vector<std::string> saved;
    } cases[] = {
        {{"ANN", "BEN", "CAL"}, "type y", {"ANN", "CAL"}},
        {{"ANN", "BEN", "CAL"}, "type n", {"ANN", "BEN", "CAL"}},
        {{"ANN", "BEN", "CAL"}, "key Esc", {"ANN", "BEN", "CAL"}},
        {{"ANN"}, "type y", {"ANN"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Classroom room;
        std::vector<profile::StudentRecord> records;
        for (const auto& name : c.roster) records.push_back(Pupil(name));
        room.WriteFile("numbo.cfg", RosterBytes(records));
        // With several students the second one is selected, so that the test sees the right name
        // go and both neighbours stay. A single student needs no move.
        const std::string down = c.roster.size() > 1 ? "key Down\n" : "";
        const std::string keys = "key Enter\n" + down + "type d\nsnap ask\n" + c.answer +
                                 "\ntype s\nkey Enter\nkey Esc\n";
        ASSERT_EQ(room.Run("setup", keys), 0) << room.Stderr();
        EXPECT_EQ(Names(room.ReadFile("numbo.cfg")), c.saved);
        // The roster size decides which text must be on the screen: the refusal for a single
        // student, the question for more.
        if (c.roster.size() == 1) {
            EXPECT_TRUE(ScreenHas(room, "ask", "You canNOT delete"));
        } else {
            EXPECT_TRUE(ScreenHas(room, "ask", "Do you REALLY want to delete"));
        }
    }
}

TEST(SetupRun, UnsavedChangesAreWarnedAbout) {
    Classroom room;
    const std::string original = RosterBytes({Pupil("ANN"), Pupil("BEN")});
    room.WriteFile("numbo.cfg", original);
    // The first Esc brings the warning and x leads back to the list with the change kept. The
    // second Esc brings the warning again, and the third one leaves without saving.
    ASSERT_EQ(room.Run("setup", "key Enter\ntype d\ntype y\nkey Esc\nsnap warning\ntype x\nsnap back\nkey Esc\n"
                                "snap again\nkey Esc\n"),
              0)
        << room.Stderr();
    EXPECT_TRUE(ScreenHas(room, "warning", "You may have made changes"));
    EXPECT_TRUE(ScreenHas(room, "warning", "Press Esc to exit anyway"));
    EXPECT_EQ(ListLine(room, "back", 1), "BEN");  // the deletion is still there
    EXPECT_TRUE(ScreenHas(room, "again", "since you last saved the list"));
    // Leaving through the warning writes nothing, so ANN is still in the file although the list
    // had already lost her.
    EXPECT_EQ(room.ReadFile("numbo.cfg"), original);
}

// A request to close the window (its close button) ends at once when the list
// is saved; otherwise the unsaved-changes warning asks, and only Esc there
// ends the program: another close request while it shows is ignored.
TEST(SetupRun, ClosingTheWindowKeepsUnsavedChangesUnlessEscSaysSo) {
    const std::string original = RosterBytes({Pupil("ANN"), Pupil("BEN")});
    const struct {
        const char* keys;  // after deleting ANN
        std::vector<std::string> saved;
    } cases[] = {
        {"close\nclose\nsnap asking\ntype x\ntype s\nkey Enter\nclose\n", {"BEN"}},
        {"close\nclose\nsnap asking\nkey Esc\n", {"ANN", "BEN"}},
    };
    // In the first case x returns to the list and s saves it, so the last close request ends the
    // program without a question and only BEN is left. In the second, Esc at the warning drops the
    // deletion and both names remain.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Classroom room;
        room.WriteFile("numbo.cfg", original);
        ASSERT_EQ(room.Run("setup", std::string("key Enter\ntype d\ntype y\n") + c.keys), 0) << room.Stderr();
        EXPECT_TRUE(ScreenHas(room, "asking", "You may have made changes"));
        EXPECT_EQ(Names(room.ReadFile("numbo.cfg")), c.saved);
    }
}

// A cut at 20 characters that ends in a blank is trimmed again, so the pupil
// can sign on with the name as stored.
TEST(SetupRun, ANameCutAtABlankSignsOn) {
    Classroom room;
    // The letters a to s are 19 characters and the blank is the 20th, so the cut leaves a blank at
    // the end. Trimming again gives the 19 letters expected below.
    ASSERT_EQ(room.Run("setup", "key Enter\ntype a\ntype abcdefghijklmnopqrs tuv\nkey Enter\nkey F10\n"
                                "type s\nkey Enter\nkey Esc\n"),
              0)
        << room.Stderr();
    EXPECT_EQ(Names(room.ReadFile("numbo.cfg")),
              (std::vector<std::string>{"*** DEFAULT PROFILE", "ABCDEFGHIJKLMNOPQRS"}));
    // The drill runs in the same folder on the file just saved; reaching its menu proves that the
    // stored name matches what the pupil types.
    ASSERT_EQ(room.Run("drill", "type abcdefghijklmnopqrs\nkey Enter\nsnap menu\nkey Esc\n"), 0) << room.Stderr();
    EXPECT_TRUE(ScreenHas(room, "menu", "Choose an Action -- Press a Key"));
}

// A file that is not in name order: an edited student is stored back in its
// own place, never added a second time; the file's order stays.
TEST(SetupRun, EditingInAFileOutOfNameOrderKeepsOneRecordAName) {
    Classroom room;
    // ANNA stands second although her name sorts first. A place worked out from name order would
    // miss her record, and the save would then show a third record or a changed order.
    room.WriteFile("numbo.cfg", RosterBytes({Pupil("ZOE"), Pupil("ANNA")}));
    ASSERT_EQ(room.Run("setup",
                       "key Enter\nkey Down\ntype e\nkey Right Right Right Right\nkey Enter\nkey Home\nkey Down\n"
                       "key Enter\nkey F10\n"
                       "type s\nkey Enter\nkey Esc\n"),
              0)
        << room.Stderr();
    const auto records = ParseRoster(room.ReadFile("numbo.cfg"));
    // The size has to be asserted before the records are read by index, since a shorter list would
    // make those reads invalid.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "ZOE");
    EXPECT_EQ(records[1].name, "ANNA");
    EXPECT_EQ(records[1].profile[0].total, 10);  // the edit, from 100
}

TEST(SetupRun, AFullRosterTakesNoNewStudent) {
    Classroom room;
    const std::string original = RosterBytes(NumberedPupils(200));
    room.WriteFile("numbo.cfg", original);
    // The refusal comes only when F10 ends the edit screen, after the name and the settings have
    // been entered. Saving afterwards must give the same bytes, so no pupil was pushed out to make
    // room.
    ASSERT_EQ(room.Run("setup", "key Enter\ntype a\ntype s0999\nkey Enter\nkey F10\nsnap full\nkey Enter\nsnap list\n"
                                "type s\nkey Enter\nkey Esc\n"),
              0)
        << room.Stderr();
    EXPECT_TRUE(ScreenHas(room, "full", "The list is full: 200 students"));
    EXPECT_TRUE(ScreenHas(room, "full", "This student was NOT added"));
    EXPECT_EQ(ListLine(room, "list", 1), "S001");
    EXPECT_EQ(room.ReadFile("numbo.cfg"), original);
}

TEST(SetupRun, ASecondEditorOfTheFolderStopsWithoutTouchingFiles) {
    Classroom room;
    // The test plays the first editor. O_CREAT is needed because no editor has run in this folder
    // yet and the lock file doesn't exist.
    const int fd = ::open(room.Path("numbo.lck").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    // The lock belongs to this open descriptor, so the editor started below can't take it until
    // the descriptor is closed.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_EQ(room.Run("setup", "snap locked\nkey Enter\n"), 0) << room.Stderr();
    EXPECT_TRUE(ScreenHas(room, "locked", "The student list is already open"));
    EXPECT_TRUE(ScreenHas(room, "locked", " WARNING "));
    // No numbo.cfg may appear: the check of the lock has to come before the default roster is
    // written.
    EXPECT_EQ(room.FileNames(), (std::vector<std::string>{"numbo.hlp", "numbo.lck"}));
    ::close(fd);
    // Once the first editor is gone, the folder is free again.
    ASSERT_EQ(room.Run("setup", "key Enter\nkey Esc\n"), 0) << room.Stderr();
    // The default roster now exists, so this run did get the lock and made its first start as
    // usual.
    EXPECT_EQ(room.ReadFile("numbo.cfg"), kDefaultFile);
}

// numbo.lck made unusable by anybody who may write in the folder (a link,
// dangling or to another file, a folder) must not switch the exclusion off:
// the editor says the list is open elsewhere, as for a lock held.
TEST(SetupRun, ALockFileThatCannotBeLockedKeepsTheEditorOut) {
    const struct {
        const char* what;
        void (*plant)(const Classroom& room);
    } cases[] = {
        {"a dangling link",
         [](const Classroom& room) {
             // The link's target lies beside the classroom folder and doesn't exist. If the
             // program opened the lock by following the link, it would create that file, which the
             // last check of the loop looks for.
             std::filesystem::create_symlink(room.dir().parent_path() / "made-by-the-lock", room.Path("numbo.lck"));
         }},
        {"a link to another file",
         [](const Classroom& room) {
             // The stream is a temporary and closes at the end of this statement, so the target is
             // complete before the link to it is made.
             std::ofstream(room.dir().parent_path() / "other-file") << "other";
             std::filesystem::create_symlink(room.dir().parent_path() / "other-file", room.Path("numbo.lck"));
         }},
        {"a folder", [](const Classroom& room) { std::filesystem::create_directory(room.Path("numbo.lck")); }},
    };
    for (const auto& c : cases) {
        Classroom room;
        c.plant(room);
        ASSERT_EQ(room.Run("setup", "snap locked\nkey Enter\n"), 0) << c.what << room.Stderr();
        EXPECT_TRUE(ScreenHas(room, "locked", "The student list is already open")) << c.what;
        // The planted entry still counts as numbo.lck, and no roster was written beside it.
        EXPECT_EQ(room.FileNames(), (std::vector<std::string>{"numbo.hlp", "numbo.lck"})) << c.what;
        EXPECT_FALSE(std::filesystem::exists(room.dir().parent_path() / "made-by-the-lock")) << c.what;
    }
}

TEST(SetupRun, HelpWindowsLeaveWhatTheyExplainInSight) {
    Classroom room;
    room.WriteFile("numbo.cfg", RosterBytes({Pupil("ANN"), Pupil("BEN")}));
    // Each F1 is closed with Enter before the next step, and the snapshots are taken while the
    // help is open. Nothing is changed, so the three Esc leave the pick list, the edit screen and
    // the program without a warning.
    ASSERT_EQ(room.Run("setup", "key Enter\nkey F1\nsnap list\nkey Enter\ntype e\nkey F1\nsnap edit\nkey Enter\n"
                                "key Enter\nkey F1\nsnap range\nkey Enter\nkey Esc\nkey Esc\nkey Esc\n"),
              0)
        << room.Stderr();
    EXPECT_TRUE(ScreenHas(room, "list", "The List of Students"));
    // The first name must still be readable with the help window open.
    EXPECT_EQ(ListLine(room, "list", 1), "ANN");
    EXPECT_TRUE(ScreenHas(room, "edit", "Edit Student Profile: the settings"));
    EXPECT_TRUE(ScreenHas(room, "edit", "Addition          0 - 9"));
    EXPECT_TRUE(ScreenHas(room, "range", "Addition - Range 1"));
    // Index 10 is screen row 11, and column 27 there is the first field of Addition, the one whose
    // pick list is open.
    EXPECT_EQ(Cells(room.Rows("range").at(10), 27, 1), "0");  // the value itself
}

}  // namespace

namespace {

// The editor's lock is the host's to answer: the browser answers with its own
// locks, a desktop with a lock file.
class LockingHost : public pc::headless::HeadlessBackend {
public:
    // The keys come from a script as in the other headless runs; only the answer to the lock
    // differs from case to case.
    LockingHost(pc::LockAnswer answer, const std::string& keys)
        : HeadlessBackend(pc::headless::ParseKeyScript(keys, "test.keys"), {}), answer_(answer) {}
    // Each request is noted before it is answered, so the test can check the order of the calls as
    // well as their number.
    pc::LockAnswer Lock(const std::string& name) override {
        asked.push_back("lock " + name);
        return answer_;
    }
    void Unlock(const std::string& name) override { asked.push_back("unlock " + name); }
    std::vector<std::string> asked;

private:
    pc::LockAnswer answer_;
};

// A busy lock stops the editor before it writes a roster, and nothing is unlocked because nothing
// was held. A held lock is given back once at the end. Without locking the editor runs all the
// same, with no unlock. In none of the cases is a numbo.lck made, since the host does the locking.
TEST(SetupRun, TheHostAnswersTheEditorsLock) {
    const struct {
        pc::LockAnswer answer;
        std::vector<std::string> asked;
        std::vector<std::string> files;
    } cases[] = {
        {pc::LockAnswer::Busy, {"lock numbo.lck"}, {"numbo.hlp"}},
        {pc::LockAnswer::Held, {"lock numbo.lck", "unlock numbo.lck"}, {"numbo.cfg", "numbo.hlp"}},
        {pc::LockAnswer::NoLocking, {"lock numbo.lck"}, {"numbo.cfg", "numbo.hlp"}},
    };
    for (const auto& c : cases) {
        Classroom room;
        // The program runs inside the test process here and works in the current folder, so the
        // test has to move into the room and back out again.
        const auto old = std::filesystem::current_path();
        std::filesystem::current_path(room.dir());
        // The same keys serve all three answers; a run that ends at the lock message simply leaves
        // the rest of them unread.
        LockingHost host(c.answer, "key Enter\nkey Enter\nkey Esc\n");
        pc::Attach(&host);
        EXPECT_EQ(pc::Run(setup::Program), 0);
        // The host is a local of this loop, so it must be detached before it goes out of scope.
        pc::Attach(nullptr);
        std::filesystem::current_path(old);
        EXPECT_EQ(host.asked, c.asked) << static_cast<int>(c.answer);
        EXPECT_EQ(room.FileNames(), c.files) << static_cast<int>(c.answer);
    }
}

}  // namespace
