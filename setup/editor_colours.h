// The editor's own colour scheme: element names and default attributes.
#pragma once

#include <cstdint>

#include "toolkit/screen.h"

namespace setup {

enum EditorElement : int {
    kBackgroundColor = 0,
    kBannerHeader = 1,
    kInstructions = 2,
    kWorkFrame = 3,
    kWorkText = 4,
    kWorkInput = 5,
    kWorkHighlighter = 6,
    kChoicesFrame = 7,
    kChoicesText = 8,
    kChoicesHighlighter = 9,
    kHelpFrame = 10,
    kHelpText = 11,
    kFunctionBar = 12,
    kUserInput = 13,
    kWarningFrame = 14,
    kWarningText = 15,
};

// Element names, each 20 characters filled with blanks on the right.
extern const toolkit::ElementNames kEditorElementNames;
extern const toolkit::SchemeAttributes kEditorDefaultColours;

// Makes the editor scheme the current colour scheme.
void SetEditorColourScheme();

// The attribute of an element of the current scheme.
inline toolkit::AttributeWord Attr(EditorElement element) { return toolkit::SchemeAttr(element); }

// F1 help of the editor's screens, in the current scheme's help colours.
void ShowEditorHelp(std::int16_t entry);

}  // namespace setup
