/*
 * Runs the two dialogs that change the student list, each in a window from OpenDialog that is
 * closed again before the function returns. AddStudent collects a name, fills the shared
 * workingRecord from the selected slot and hands over to RunEditScreen, which does the storing.
 * DeleteStudent acts on the roster directly, through RemoveStudent.
 */
#include "setup/add_delete.h"

#include <cstdint>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen_reader.h"
#include "setup/edit_screen.h"
#include "setup/editor_colours.h"
#include "setup/roster.h"
#include "toolkit/screen.h"
#include "toolkit/spoken.h"
#include "toolkit/text_format.h"
#include "toolkit/window_stack.h"

namespace setup {

namespace {

void OpenDialog(std::string_view title) {
    toolkit::OpenWindow(15, 10, 57, 18, title, toolkit::kDoubleFrame, Attr(kWorkFrame));
    toolkit::ClearWindow(Attr(kWorkText));
}

void WriteCentred40(std::string_view text, int row, EditorElement element) {
    toolkit::WriteAt(toolkit::PadText(text, 40, 'C'), 1, row, Attr(element));
}

}  // namespace

void AddStudent() {
    OpenDialog(" Add New Student ");
    toolkit::ShowStatusBar("F1-Help            Enter-proceed to Add Student            Esc-Forget it",
                           Attr(kFunctionBar));
    WriteCentred40("Type Signon Name of", 2, kWorkText);
    WriteCentred40("New Student Below", 3, kWorkText);
    pc::Announce(toolkit::WindowInWords(" Add New Student ", true));
    std::string name;
    std::uint8_t key = ' ';
    while (key != pc::kbd::kEnter && key != pc::kbd::kEsc) {
        toolkit::SetLinePrompt("Type Signon Name of New Student");
        toolkit::EditLine(name, 25, 15, 20, 305, Attr(kUserInput), key);
        toolkit::SetLinePrompt("");
        name = toolkit::PadText(name, 20, 'T');
        // An empty or all-blank name is trimmed to nothing; resetting the key keeps the loop
        // asking, so only Esc leaves without a name.
        if (key == pc::kbd::kEnter && name.empty()) key = ' ';
    }
    toolkit::CloseWindow();
    if (key == pc::kbd::kEsc) return;

    // The whole selected record comes first, then the name over it; the other way round the copy
    // would wipe the new name.
    workingRecord = Slot(currentIndex);
    // Cutting to 20 characters can leave a blank at the end, which sign-on
    // (it trims what the pupil types) could never match: trim once more.
    workingRecord.name = toolkit::PadText(toolkit::UpperText(name).substr(0, profile::kNameCapacity),
                                          profile::kNameCapacity, 'T');
    RunEditScreen();
}

void DeleteStudent() {
    OpenDialog(" Delete Student ");
    if (roster.count > 1) {
        toolkit::ShowStatusBar("F1-Help         Y-Yes; Delete Student     Any Other Key-Forget it",
                               Attr(kFunctionBar));
        WriteCentred40("Do you REALLY want to delete", 2, kWorkText);
        WriteCentred40(Slot(currentIndex).name, 4, kWorkText);
        WriteCentred40("???   Y/N   ???", 6, kWorkHighlighter);
        pc::Announce(toolkit::WindowInWords(" Delete Student ", true));
        // Keys typed ahead are dropped, so an earlier Y cannot confirm the deletion.
        pc::kbd::DiscardKeys();
        std::uint8_t key = pc::kbd::ReadKey();
        // A 0 announces a special key whose scan code is the next read. F1 shows help, other
        // special keys are swallowed, and the question waits on; the first ordinary key decides,
        // and only Y or y deletes.
        while (key == 0) {
            if (pc::kbd::ReadKey() == pc::kbd::kF1) {
                ShowEditorHelp(302);
                // Back at the question once help closes.
                pc::Announce(toolkit::WindowInWords(" Delete Student ", true));
            }
            key = pc::kbd::ReadKey();
        }
        if (key == 'Y' || key == 'y') RemoveStudent(currentIndex);
    } else {
        WriteCentred40("You canNOT delete", 3, kWorkText);
        WriteCentred40("the LAST student profile", 5, kWorkText);
        pc::Announce(toolkit::WindowInWords(" Delete Student ", false));
        pc::kbd::DiscardKeys();
        pc::kbd::ReadKey();
    }
    toolkit::CloseWindow();
}

}  // namespace setup
