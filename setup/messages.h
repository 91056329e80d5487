// The editor's small message windows: the save confirmation and the WARNING
// windows.
#pragma once

#include <cstdint>
#include <string_view>

namespace setup {

// "List has been Saved", then waits for one key.
void ShowSaveConfirmation();

// The unsaved-changes warning; returns the key read there (Esc ends the
// program, anything else goes back).
std::uint8_t ShowUnsavedChangesWarning();

// A WARNING window with two lines of text and "Press Any Key to Continue";
// returns once a key (an extended key whole) has been read.
void ShowWarning(std::string_view line1, std::string_view line2);

// For a request to close the window: true at once when the list is saved;
// otherwise the unsaved-changes warning decides (Esc ends the program).
bool ConfirmCloseRequest();

}  // namespace setup
