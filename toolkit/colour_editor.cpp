// Recolouring the current colour scheme: a list of the 16 element names, each
// in its own colours, and a grid of all 128 foreground/background pairs to
// pick from. Changes go to a working copy and reach the scheme only on F10.
// The editor's own windows always use light grey on black, whatever the
// scheme holds, so a scheme made unreadable can still be repaired.
#include "toolkit/colour_editor.h"

#include <array>
#include <cstdint>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen_reader.h"
#include "platform/text_screen.h"
#include "toolkit/help_viewer.h"
#include "toolkit/screen.h"
#include "toolkit/spoken.h"
#include "toolkit/text_format.h"
#include "toolkit/window_stack.h"

namespace toolkit {
namespace {

constexpr AttributeWord kEditorAttr = kColourEditorAttribute;
constexpr std::int16_t kElementListHelp = 401;
constexpr std::int16_t kColourGridHelp = 402;
constexpr std::uint8_t kBlinkBit = 0x80;

using WorkingColours = std::array<AttributeWord, 16>;

// Element list window, positions inside its frame.
constexpr int kNameColumn = 4;
constexpr int kLeftPointerColumn = 2;
constexpr int kRightPointerColumn = 25;
constexpr std::int16_t kListBarWidth = 24;

int ElementRow(int element) { return element + 2; }

void WriteElementName(const WorkingColours& working, int element) {
    WriteAt(currentScheme.names[static_cast<std::size_t>(element)], kNameColumn, ElementRow(element),
            working[static_cast<std::size_t>(element)]);
}

constexpr const char* kListKeys = "F1-Help     Esc-Quit";
constexpr const char* kListKeys2 = "F10-Sav/End Enter-Change";

void DrawElementList(const WorkingColours& working) {
    const AttributeWord inverse = InverseAttribute(kEditorAttr);
    WriteAt(PadText("  \x18 \x19 Move HighLighter", kListBarWidth, 'C'), 2, 1, inverse);
    WriteAt(PadText(kListKeys, kListBarWidth, 'C'), 2, 18, inverse);
    WriteAt(PadText(kListKeys2, kListBarWidth, 'C'), 2, 19, inverse);
    for (int i = 0; i < 16; ++i) WriteElementName(working, i);
}

void DrawListPointers(int element, bool shown) {
    WriteAt(shown ? "\x10" : " ", kLeftPointerColumn, ElementRow(element), kEditorAttr);
    WriteAt(shown ? "\x11" : " ", kRightPointerColumn, ElementRow(element), kEditorAttr);
}

// Values run round: one step below the first is the last and back.
int Wrap(int value, int count) {
    if (value < 0) return count - 1;
    if (value >= count) return 0;
    return value;
}

// Colour grid window, positions inside its frame: backgrounds left to right,
// foregrounds top to bottom.
constexpr std::int16_t kGridBarWidth = 33;
int CellColumn(int background) { return 4 * background + 3; }
int CellRow(int foreground) { return foreground + 3; }

constexpr const char* kGridKeys = "F1-Help Esc-Quit Enter-Keep Color";

void DrawColourGrid() {
    const AttributeWord inverse = InverseAttribute(kEditorAttr);
    WriteAt(PadText(kGridKeys, kGridBarWidth, 'C'), 2, 20, inverse);
    WriteAt(PadText("Use \x18 \x19 \x1A \x1B to  Move Pointer", kGridBarWidth, 'C'), 2, 1, inverse);
    for (int b = 0; b < 8; ++b) {
        for (int f = 0; f < 16; ++f) {
            WriteAt(" X ", CellColumn(b), CellRow(f), static_cast<AttributeWord>(16 * b + f));
        }
    }
}

void DrawGridPointers(int background, int foreground, bool shown) {
    WriteAt(shown ? "\x1A" : " ", CellColumn(background) - 1, CellRow(foreground), kEditorAttr);
    WriteAt(shown ? "\x1B" : " ", CellColumn(background) + 3, CellRow(foreground), kEditorAttr);
}

// Lets the user pick new colours for one element. Enter keeps the pick
// (without blinking), Esc leaves the element as it was.
void PickColours(WorkingColours& working, int element) {
    OpenWindow(34, 2, 70, 23, " Select Colors ", kDoubleFrame, kEditorAttr);
    ClearWindow(kEditorAttr);
    DrawColourGrid();

    AttributeWord& colours = working[static_cast<std::size_t>(element)];
    int background = (colours / 16) % 8;
    int foreground = colours % 16;
    pc::kbd::DiscardKeys();

    std::uint8_t key = 0;
    // Opening, the grid says whose colours it picks.
    std::string heading = "Select Colors for " + Trimmed(currentScheme.names[static_cast<std::size_t>(element)]) +
                          ": ";
    for (;;) {
        DrawGridPointers(background, foreground, true);
        std::string words = heading + ColoursInWords(static_cast<AttributeWord>(16 * background + foreground));
        // Opening, the keys its bar names too.
        if (!heading.empty()) words += std::string("\n") + kGridKeys;
        pc::Announce(words);
        heading.clear();
        pc::text::GotoXY(1, 2);
        key = pc::kbd::ReadKey();
        if (key == pc::kbd::kEnter || key == pc::kbd::kEsc) break;
        if (key != 0) continue;
        DrawGridPointers(background, foreground, false);
        switch (pc::kbd::ReadKey()) {
            case pc::kbd::kF1: ShowHelp(helpFileName, kColourGridHelp, kEditorAttr, kEditorAttr); break;
            case pc::kbd::kUp: --foreground; break;
            case pc::kbd::kDown: ++foreground; break;
            case pc::kbd::kLeft: --background; break;
            case pc::kbd::kRight: ++background; break;
            default: break;
        }
        background = Wrap(background, 8);
        foreground = Wrap(foreground, 16);
    }
    if (key == pc::kbd::kEnter) colours = static_cast<AttributeWord>(16 * background + foreground);
    CloseWindow();
}

}  // namespace

void EditColourScheme() {
    WorkingColours working = currentScheme.attributes;
    OpenWindow(3, 3, 30, 23, " Change Colors ", kDoubleFrame, kEditorAttr);
    ClearWindow(kEditorAttr);
    DrawElementList(working);

    int current = 1;
    bool keep = false;
    bool finished = false;
    pc::kbd::DiscardKeys();
    std::string heading = "Change Colors: ";
    while (!finished) {
        DrawListPointers(current, true);
        // After the grid or a help window closes too: the element with the focus and its colours now.
        std::string words = heading +
                            PlaceInWords(currentScheme.names[static_cast<std::size_t>(current)], current + 1, 16) +
                            ": " + ColoursInWords(working[static_cast<std::size_t>(current)]);
        // Opening, the keys its bars name too.
        if (!heading.empty()) words += "\nF1-Help Esc-Quit F10-Sav/End Enter-Change";
        pc::Announce(words);
        heading.clear();
        const std::uint8_t key = pc::kbd::ReadKey();
        if (key == 0) {
            DrawListPointers(current, false);
            switch (pc::kbd::ReadKey()) {
                case pc::kbd::kF1: ShowHelp(helpFileName, kElementListHelp, kEditorAttr, kEditorAttr); break;
                case pc::kbd::kDown: ++current; break;
                case pc::kbd::kUp: --current; break;
                case pc::kbd::kHome: current = 0; break;
                case pc::kbd::kEnd: current = 15; break;
                case pc::kbd::kF10: finished = keep = true; break;
                default: break;
            }
            current = Wrap(current, 16);
        } else if (key == 'B' || key == 'b') {
            working[static_cast<std::size_t>(current)] ^= kBlinkBit;
            WriteElementName(working, current);
        } else if (key == pc::kbd::kEnter) {
            PickColours(working, current);
            WriteElementName(working, current);
        } else if (key == pc::kbd::kEsc) {
            finished = true;
        }
    }

    if (keep) currentScheme.attributes = working;
    CloseWindow();
    pc::kbd::DiscardKeys();
}

}  // namespace toolkit
