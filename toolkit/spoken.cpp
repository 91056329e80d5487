/*
 * Turns screen contents, attributes and list positions into plain text for a screen reader. Rows
 * are read straight from screen memory, stripped of frame characters and surplus blanks, and
 * joined with line breaks. The window text depends on whichever text window is current at the
 * call, so it must be taken while the window to be described is still in force. The line prompt is
 * the one piece of state kept between calls.
 */
#include "toolkit/spoken.h"

#include <array>
#include <cstdint>
#include <utility>

#include "platform/text_screen.h"

namespace toolkit {

namespace {

// The 16 colours of the text screen, as the colour editor's grid shows them.
constexpr std::array<const char*, 16> kColourNames = {
    "black",     "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white",
};

std::string linePrompt;

// Lines, corners, blocks and shades are no words.
bool IsDrawing(std::uint8_t byte) { return byte < 32 || byte == 0xFF || (byte >= 0xB0 && byte <= 0xDF); }

// The words of screen row `row` (from 0), columns `from` to `to`.
std::string RowWords(int row, int from, int to) {
    const std::uint8_t* memory = pc::text::Memory();
    std::string words;
    bool gap = false;
    for (int col = from; col <= to; ++col) {
        // Each cell takes two bytes, character then attribute, so the doubled index lands on the
        // character.
        const std::uint8_t byte = memory[(row * pc::text::Columns() + col) * 2];
        if (byte == ' ' || IsDrawing(byte)) {
            // A gap is only noted here and written before the next visible character, so blanks at
            // either end vanish: a row of frame, "A", three blanks, "B", frame gives "A B".
            gap = !words.empty();
            continue;
        }
        if (gap) words += ' ';
        gap = false;
        words += static_cast<char>(byte);
    }
    return words;
}

void AddLine(std::string& words, const std::string& line) {
    // Rows without words add no empty line.
    if (line.empty()) return;
    if (!words.empty()) words += '\n';
    words += line;
}

}  // namespace

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string ColoursInWords(AttributeWord attribute) {
    std::string words = kColourNames[attribute & 0x0F];
    words += " on ";
    // Bit 7 means blinking, so the background has only three bits: 1E is "yellow on blue", and 9E
    // is the same with ", blinking".
    words += kColourNames[(attribute >> 4) & 0x07];
    if ((attribute & 0x80) != 0) words += ", blinking";
    return words;
}

std::string PlaceInWords(std::string_view entry, int place, int count) {
    return Trimmed(entry) + ", " + std::to_string(place) + " of " + std::to_string(count);
}

std::string WindowInWords(std::string_view title, bool withKeys) {
    std::string words = Trimmed(title);
    const pc::text::WindowCorners window = pc::text::GetWindow();
    // Window corners count from 0, as RowWords expects, and both end rows are included.
    for (int row = window.top; row <= window.bottom; ++row) AddLine(words, RowWords(row, window.left, window.right));
    if (withKeys) AddLine(words, FunctionBarInWords());
    return words;
}

std::string FunctionBarInWords() { return RowWords(pc::text::kRows - 1, 0, pc::text::Columns() - 1); }

// The prompt stays until the next call, and EditLine does not clear it, so a caller without a
// prompt must set "" or the previous one is announced.
void SetLinePrompt(std::string words) { linePrompt = std::move(words); }
const std::string& LinePrompt() { return linePrompt; }

}  // namespace toolkit
