// Colour scheme, screen state, text at positions, the function bar and the
// one-line editor: the common ground of every text screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace toolkit {

// An attribute word: the TextAttribute in the low byte, 0 in the high byte.
using AttributeWord = std::uint16_t;

using SchemeAttributes = std::array<AttributeWord, 16>;
// A program's built-in element names: 20 characters each, blank-filled.
using ElementNames = std::array<const char*, 16>;

struct ColourScheme {
    std::array<std::string, 16> names;  // at most 20 characters each
    SchemeAttributes attributes;
};

// Elements whose roles both programs share.
constexpr int kHelpFrameElement = 10;
constexpr int kHelpTextElement = 11;
constexpr int kFunctionBarElement = 12;
constexpr int kInputFieldElement = 13;
constexpr int kWarningFrameElement = 14;
constexpr int kWarningTextElement = 15;

// Module variables.
extern ColourScheme currentScheme;
extern std::string helpFileName;  // at most 40 characters
// Entries 0..15 hold 0..15; entry 16 the colour editor attribute (7).
extern const std::array<AttributeWord, 17> kDefaultAttributes;
constexpr AttributeWord kColourEditorAttribute = 7;

// Attribute of element i of the current colour scheme.
AttributeWord SchemeAttr(int element);

struct ScreenState {
    std::uint8_t left, top, right, bottom;  // window corners from 0
    std::uint8_t cursorX, cursorY;          // within the window, from 1
    std::uint8_t attribute;
};

void SaveScreenState(ScreenState& state);
void RestoreScreenState(const ScreenState& state);
// Module start: names "  Not Used ", attribute i := i.
void ResetColourScheme();
// Makes a program's own scheme current: its element names and its default
// attributes (the drill's scheme, the editor's).
void SetColourScheme(const ElementNames& names, const SchemeAttributes& defaults);
void ClearWindow(AttributeWord attribute);
void WriteAt(std::string_view text, int column, int row, AttributeWord attribute);
AttributeWord InverseAttribute(AttributeWord attribute);
void ShowStatusBar(std::string_view text, AttributeWord attribute);
// One-line editor at screen column x, row y; lastKey gets 13 (Enter) or 27 (Esc).
void EditLine(std::string& text, int x, int y, int width, std::int16_t helpEntry, AttributeWord attribute,
              std::uint8_t& lastKey);

}  // namespace toolkit
