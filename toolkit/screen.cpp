// Colour scheme, screen state, text at positions and the function bar.
#include "toolkit/screen.h"

#include "platform/text_screen.h"
#include "toolkit/text_format.h"

namespace toolkit {

ColourScheme currentScheme;
std::string helpFileName;
const std::array<AttributeWord, 17> kDefaultAttributes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 7};

namespace {
constexpr std::size_t kMaxText = 255;
constexpr std::uint8_t LowByte(AttributeWord a) { return static_cast<std::uint8_t>(a & 0xFF); }
}  // namespace

// Elements outside 0 to 15 throw std::out_of_range; a negative one turns into a huge index and
// throws as well.
AttributeWord SchemeAttr(int element) { return currentScheme.attributes.at(static_cast<std::size_t>(element)); }

void SaveScreenState(ScreenState& state) {
    const pc::text::WindowCorners w = pc::text::GetWindow();
    state.left = w.left;
    state.top = w.top;
    state.right = w.right;
    state.bottom = w.bottom;
    state.cursorX = static_cast<std::uint8_t>(pc::text::WhereX());
    state.cursorY = static_cast<std::uint8_t>(pc::text::WhereY());
    state.attribute = pc::text::Attr();
}

// The window comes first because the saved cursor position counts from that window's corner;
// placed under another window it would land elsewhere.
void RestoreScreenState(const ScreenState& state) {
    pc::text::SetWindowDirect({state.left, state.top, state.right, state.bottom});
    pc::text::GotoXY(state.cursorX, state.cursorY);
    pc::text::SetAttr(state.attribute);
}

void ResetColourScheme() {
    // The defaults hold 17 entries, but only the first 16 belong to scheme elements, so the loop
    // must stop before the last.
    for (std::size_t i = 0; i < 16; ++i) {
        currentScheme.names[i] = "  Not Used ";
        currentScheme.attributes[i] = kDefaultAttributes[i];
    }
}

void SetColourScheme(const ElementNames& names, const SchemeAttributes& defaults) {
    for (std::size_t i = 0; i < 16; ++i) currentScheme.names[i] = names[i];
    currentScheme.attributes = defaults;
}

void ClearWindow(AttributeWord attribute) {
    // Cleared cells carry the high nibble in both halves: 1E clears with 11.
    pc::text::SetAttr(static_cast<std::uint8_t>((attribute / 16) * 17));
    pc::text::ClrScr();
    // Unlike WriteAt, this leaves the attribute in force, so later plain output in the window uses
    // it.
    pc::text::SetAttr(LowByte(attribute));
}

// Column and row count from 1 within the current text window. The attribute in force before the
// call is put back, but the cursor is not: it stays where the write left it, so a caller that
// shows a cursor must place it again.
void WriteAt(std::string_view text, int column, int row, AttributeWord attribute) {
    const std::uint8_t remembered = pc::text::Attr();
    pc::text::SetAttr(LowByte(attribute));
    pc::text::GotoXY(column, row);
    pc::text::Write(text.substr(0, kMaxText));
    pc::text::SetAttr(remembered);
}

// Swaps the two nibbles: 1E gives 1 + 14 * 16 = E1. A bright foreground (8 to 15) thus sets bit 7,
// which ColoursInWords reads as blinking.
AttributeWord InverseAttribute(AttributeWord attribute) {
    return static_cast<AttributeWord>(attribute / 16 + (attribute % 16) * 16);
}

void ShowStatusBar(std::string_view text, AttributeWord attribute) {
    ScreenState saved;
    SaveScreenState(saved);
    // Row 25 can be addressed only with the full screen as window; the caller's window, cursor and
    // attribute return at the end.
    pc::text::SetWindow(1, 1, 80, 25);
    // 78 columns from column 2: the bar never reaches column 80, where a
    // write would wrap and scroll the screen.
    WriteAt(PadText(text, 78, 'C'), 2, 25, attribute);
    RestoreScreenState(saved);
}

}  // namespace toolkit
