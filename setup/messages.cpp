#include "setup/messages.h"

#include "platform/keyboard.h"
#include "platform/screen_reader.h"
#include "setup/editor_colours.h"
#include "setup/roster.h"
#include "toolkit/screen.h"
#include "toolkit/spoken.h"
#include "toolkit/text_format.h"
#include "toolkit/window_stack.h"

namespace setup {

namespace {

void WriteCentred40(std::string_view text, int row, EditorElement element) {
    toolkit::WriteAt(toolkit::PadText(text, 40, 'C'), 1, row, Attr(element));
}

void OpenWarningWindow() {
    toolkit::OpenWindow(19, 6, 61, 13, " WARNING ", toolkit::kDoubleFrame, Attr(kWarningFrame));
    toolkit::ClearWindow(Attr(kWarningText));
}

// Reads one key; the second byte of an extended key is taken too, so it
// cannot reach the screen underneath as a key of its own.
std::uint8_t ReadWholeKey() {
    const std::uint8_t key = pc::kbd::ReadKey();
    if (key == 0) pc::kbd::ReadKey();
    return key;
}

void OpenUnsavedChangesWarning() {
    OpenWarningWindow();
    WriteCentred40("You may have made changes", 2, kWarningText);
    WriteCentred40("since you last saved the list", 3, kWarningText);
    WriteCentred40("Press Esc to exit anyway", 5, kWarningText);
    pc::Announce(toolkit::WindowInWords(" WARNING ", false));
}

}  // namespace

void ShowSaveConfirmation() {
    toolkit::OpenWindow(10, 12, 52, 16, " Press Any Key to Continue ", toolkit::kDoubleFrame, Attr(kWorkFrame));
    toolkit::ClearWindow(Attr(kWorkText));
    WriteCentred40("List has been Saved", 2, kWorkText);
    toolkit::ShowStatusBar("Type Any Key to Continue", Attr(kFunctionBar));
    pc::Announce(toolkit::WindowInWords(" Press Any Key to Continue ", false));
    pc::kbd::ReadKey();
    toolkit::CloseWindow();
}

std::uint8_t ShowUnsavedChangesWarning() {
    OpenUnsavedChangesWarning();
    const std::uint8_t key = pc::kbd::ReadKey();
    toolkit::CloseWindow();
    return key;
}

void ShowWarning(std::string_view line1, std::string_view line2) {
    OpenWarningWindow();
    WriteCentred40(line1, 2, kWarningText);
    WriteCentred40(line2, 3, kWarningText);
    WriteCentred40("Press Any Key to Continue", 5, kWarningText);
    pc::Announce(toolkit::WindowInWords(" WARNING ", false));
    pc::kbd::DiscardKeys();
    ReadWholeKey();
    toolkit::CloseWindow();
}

bool ConfirmCloseRequest() {
    if (listSaved) return true;
    // The request may come while a pupil's colours are being edited: the
    // warning always shows in the editor's own colours.
    const toolkit::ColourScheme interrupted = toolkit::currentScheme;
    SetEditorColourScheme();
    OpenUnsavedChangesWarning();
    const std::uint8_t key = ReadWholeKey();
    toolkit::CloseWindow();
    toolkit::currentScheme = interrupted;
    return key == pc::kbd::kEsc;
}

}  // namespace setup
