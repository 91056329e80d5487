// Names brought into the running editor: they go into the roster only while
// the student list waits for a key, leave the list unsaved, and the list
// shows itself again with them.
#include <gtest/gtest.h>

#include <memory>

#include "platform/keyboard.h"
#include "setup/add_delete.h"
#include "setup/names_import.h"
#include "setup/roster.h"
#include "setup/student_list.h"
#include "tests/setup/screens.h"
#include "tests/support/machine.h"
#include "tests/support/records.h"

namespace {

using setup_test::RosterNames;
using setup_test::SetRoster;
using setup_test::Trim;
using testsupport::Pupil;

// Hands a names file to the program at its `atWait`-th wait for a key (from
// 0), as the page does while the program sleeps, if the list takes names.
class ImportingBackend : public testsupport::RecordingBackend {
public:
    using RecordingBackend::RecordingBackend;
    void OnLook(bool blocking) override {
        if (blocking && pc::kbd::BufferEmpty() && !tried && waits.size() == atWait) {
            tried = true;
            listWaited = setup::ListWaiting();
            if (listWaited) import = setup::AddNamesToRoster(file);
        }
        RecordingBackend::OnLook(blocking);
    }
    std::string file;
    std::size_t atWait = 0;
    bool tried = false;
    bool listWaited = false;
    profile::NamesImport import;
};

struct ImportingMachine {
    std::unique_ptr<ImportingBackend> backend;
    ImportingMachine(std::string_view script, std::string file, std::size_t atWait)
        : backend(std::make_unique<ImportingBackend>(pc::headless::ParseKeyScript(script, "test.keys"),
                                                     pc::headless::Options{})) {
        backend->file = std::move(file);
        backend->atWait = atWait;
        pc::Attach(backend.get());
        setup::SetEditorColourScheme();
    }
    ~ImportingMachine() { pc::Attach(nullptr); }
};

std::string ListName(const testsupport::Screen& s, int row) { return Trim(s.Text(59, 3 + row, 20)); }

TEST(NamesImport, TheWaitingListTakesTheNamesAndShowsThemUnsaved) {
    ImportingMachine pc("key Down\ntype e\n", "zoe\nBen\nanna\n", 1);
    SetRoster({Pupil("ANNA"), Pupil("ZED")});
    setup::currentIndex = 1;
    EXPECT_EQ(setup::ShowStudentList(), setup::kListChanged);
    ASSERT_TRUE(pc.backend->listWaited);
    EXPECT_EQ(pc.backend->import.added, (std::vector<std::string>{"ZOE", "BEN"}));
    ASSERT_EQ(pc.backend->import.refused.size(), 1u);
    EXPECT_EQ(RosterNames(), (std::vector<std::string>{"ANNA", "BEN", "ZED", "ZOE"}));
    EXPECT_FALSE(setup::listSaved);
    // Shown again as after any action, with the new names and count.
    EXPECT_EQ(setup::currentIndex, 2);
    EXPECT_EQ(setup::ShowStudentList(), 'e');
    const testsupport::Screen& shown = pc.backend->waits.back();
    EXPECT_EQ(ListName(shown, 1), "ANNA");
    EXPECT_EQ(ListName(shown, 2), "BEN");
    EXPECT_EQ(ListName(shown, 4), "ZOE");
}

TEST(NamesImport, NamesThatAddNothingLeaveTheListAsItWas) {
    ImportingMachine pc("type e\n", "anna\n", 0);
    SetRoster({Pupil("ANNA")});
    EXPECT_EQ(setup::ShowStudentList(), 'e');
    ASSERT_TRUE(pc.backend->listWaited);
    EXPECT_TRUE(pc.backend->import.added.empty());
    EXPECT_TRUE(setup::listSaved);
}

TEST(NamesImport, ADialogOnShowTakesNoNames) {
    // The delete dialog holds a slot: names now would move it.
    ImportingMachine pc("type y\n", "aaron\n", 0);
    SetRoster({Pupil("BEN"), Pupil("ZED")});
    setup::currentIndex = 1;
    setup::DeleteStudent();
    EXPECT_TRUE(pc.backend->tried);
    EXPECT_FALSE(pc.backend->listWaited);
    EXPECT_EQ(RosterNames(), std::vector<std::string>{"ZED"});
    // Out of the list, a names file is refused as busy; a file that is no
    // names file says so wherever the editor is.
    std::string report;
    EXPECT_EQ(setup::TakeNamesFile("aaron\n", false, &report), setup::NamesOutcome::Busy);
    EXPECT_EQ(setup::TakeNamesFile(std::string("\x89PNG\r\n\x1A\n\0\0", 10), false, &report),
              setup::NamesOutcome::NotText);
    EXPECT_EQ(setup::TakeNamesFile("", true, &report), setup::NamesOutcome::Refused);
    EXPECT_NE(report.find("larger than"), std::string::npos) << report;
    EXPECT_EQ(RosterNames(), std::vector<std::string>{"ZED"});
}

}  // namespace
