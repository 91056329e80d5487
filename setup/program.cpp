/*
 * Takes the program from start to end: prepares the toolkit, takes the instance lock, loads the
 * roster, then alternates between the student list and the action its key chose. The selected slot
 * travels in currentIndex and the unsaved state in listSaved, both shared with the screens. The
 * lock comes before the loading, because LoadRoster can write a default file.
 */
#include "setup/program.h"

#include <cstdint>

#include "platform/close_request.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"
#include "profile/banner.h"
#include "setup/add_delete.h"
#include "setup/edit_screen.h"
#include "setup/editor_colours.h"
#include "setup/instance_lock.h"
#include "setup/messages.h"
#include "setup/names_import.h"
#include "setup/roster.h"
#include "setup/student_list.h"
#include "toolkit/screen.h"
#include "toolkit/window_stack.h"

namespace setup {

namespace {

void MainLoop() {
    currentIndex = 1;
    std::uint8_t actionKey = ' ';
    listSaved = true;
    do {
        actionKey = ShowStudentList();
        switch (actionKey) {
            case 'D':
            case 'd': DeleteStudent(); break;
            case 'A':
            case 'a': AddStudent(); break;
            case 'E':
            case 'e':
                workingRecord = Slot(currentIndex);
                RunEditScreen();
                break;
            case 'S':
            case 's':
                SaveRoster();
                ShowSaveConfirmation();
                break;
            case kListChanged: break;
            default:
                // Only Esc gets here. With unsaved changes the key read at the warning replaces
                // it, so a second Esc ends the loop and another key returns to the list.
                if (!listSaved) actionKey = ShowUnsavedChangesWarning();
                break;
        }
    } while (actionKey != pc::kbd::kEsc);
}

void Run(std::uint8_t startAttribute) {
    if (!AcquireInstanceLock()) {
        ShowWarning("The student list is already open", "for editing in another window");
        return;
    }
    // Must be true before the handler is set, since ConfirmCloseRequest opens a warning window
    // while it is false.
    listSaved = true;
    pc::SetCloseRequestHandler(ConfirmCloseRequest);
    LoadRoster();
    ShowEditorHelp(300);
    DrawWelcomeScreen();
    MainLoop();
    pc::text::SetAttr(startAttribute);
    pc::text::ClrScr();
}

}  // namespace

void Program() {
    toolkit::ResetWindowStack();
    toolkit::ResetColourScheme();
    const std::uint8_t startAttribute = pc::text::Attr();
    toolkit::helpFileName = "Numbo.hlp";
    SetEditorColourScheme();
    bannerLine1 = profile::BuildBannerLine1();
    bannerLine2 = profile::BuildBannerLine2();
    try {
        Run(startAttribute);
    } catch (...) {
        pc::SetCloseRequestHandler(nullptr);
        ReleaseInstanceLock();
        throw;
    }
    pc::SetCloseRequestHandler(nullptr);
    // Does nothing when Run returned early without the lock.
    ReleaseInstanceLock();
}

}  // namespace setup
