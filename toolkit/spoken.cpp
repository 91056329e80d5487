#include "toolkit/spoken.h"

#include <array>
#include <utility>

namespace toolkit {

namespace {

// The 16 colours of the text screen, as the colour editor's grid shows them.
constexpr std::array<const char*, 16> kColourNames = {
    "black",     "blue",       "green",       "cyan",       "red",           "magenta",
    "brown",     "light grey", "dark grey",   "light blue", "light green",   "light cyan",
    "light red", "light magenta", "yellow",   "white",
};

std::string linePrompt;

}  // namespace

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string ColoursInWords(AttributeWord attribute) {
    std::string words = kColourNames[attribute & 0x0F];
    words += " on ";
    words += kColourNames[(attribute >> 4) & 0x07];
    if ((attribute & 0x80) != 0) words += ", blinking";
    return words;
}

std::string PlaceInWords(std::string_view entry, int place, int count) {
    return Trimmed(entry) + ", " + std::to_string(place) + " of " + std::to_string(count);
}

void SetLinePrompt(std::string words) { linePrompt = std::move(words); }
const std::string& LinePrompt() { return linePrompt; }

}  // namespace toolkit
