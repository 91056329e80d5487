/*
 * Supplies the editor's element names and default colours, and opens help in the scheme current at
 * the time.
 */
#include "setup/editor_colours.h"

#include "toolkit/help_viewer.h"

namespace setup {

// Names and attributes are matched by position, in the order of EditorElement; a change to one
// table or the enum must be made in all three.
const toolkit::ElementNames kEditorElementNames = {
    "Background Color    ", "Banner / Header     ", "Instructions        ", "Work Window Frame   ",
    "Work Window Text    ", "Work Window Input   ", "Work Highlighter    ", "Choices Frame       ",
    "Choices Text        ", "Choices Highlighter ", "Help Window Frame   ", "Help Window Text    ",
    "Function Bar        ", "User Typed Input    ", "Error/Warning Frame ", "Error/Warning Text  ",
};

const toolkit::SchemeAttributes kEditorDefaultColours = {
    0x40, 0x1C, 0x17, 0x2E, 0x02, 0x0A, 0x8A, 0x5B, 0x53, 0xD3, 0x6A, 0x06, 0x71, 0x03, 0xCE, 0x0C,
};

void SetEditorColourScheme() { toolkit::SetColourScheme(kEditorElementNames, kEditorDefaultColours); }

void ShowEditorHelp(std::int16_t entry) {
    // Text goes before frame here, the reverse of their order in EditorElement.
    toolkit::ShowHelp(toolkit::helpFileName, entry, toolkit::SchemeAttr(kHelpText), toolkit::SchemeAttr(kHelpFrame));
}

}  // namespace setup
