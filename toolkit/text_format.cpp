// Fitting texts and numbers into fields of fixed width.
//
// Fills are taken from fixed fill texts, so a fill never runs longer than its
// fill text: a very wide field can get a shorter result than its width. Every
// result is cut to 255 characters, the longest text the programs hold.
#include "toolkit/text_format.h"

#include <algorithm>
#include <cstddef>

namespace toolkit {
namespace {

constexpr std::size_t kMaxText = 255;

// Longest fills, one per use.
constexpr int kNumberTooLongFill = 16;  // asterisks
constexpr int kNumberFill = 12;         // blanks, zeros or question marks
constexpr int kPadLeftModeFill = 45;    // blanks after the text, mode L
constexpr int kPadRightModeFill = 46;   // blanks before the text, mode R
constexpr int kPadCentreLeftFill = 46;
constexpr int kPadCentreRightFill = 44;
constexpr int kPadBadModeLongFill = 47;   // question marks, text longer than the width
constexpr int kPadBadModeShortFill = 46;  // question marks, text fits

// `count` copies of `c`, at most `longest` and none for a count below 1.
std::string Fill(char c, int count, int longest) {
    count = std::min(count, longest);
    return count > 0 ? std::string(static_cast<std::size_t>(count), c) : std::string();
}

std::string Limit(std::string text) {
    if (text.size() > kMaxText) text.resize(kMaxText);
    return text;
}

char Upper(char mode) { return (mode >= 'a' && mode <= 'z') ? static_cast<char>(mode - 32) : mode; }

std::string Trim(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string UpperText(std::string_view text) {
    std::string result(text.substr(0, kMaxText));
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return result;
}

std::string NumberText(std::int16_t number, std::int16_t width, char mode) {
    const std::string digits = std::to_string(number);
    const int n = static_cast<int>(digits.size());
    if (n > width) return Fill('*', width, kNumberTooLongFill);
    const int d = width - n;
    switch (Upper(mode)) {
        case 'C': return Fill(' ', d / 2, kNumberFill) + digits + Fill(' ', d - d / 2, kNumberFill);
        case 'L': return digits + Fill(' ', d, kNumberFill);
        case 'P': return Fill('0', d, kNumberFill) + digits;
        case 'R': return Fill(' ', d, kNumberFill) + digits;
        case 'T': return digits;
        default: return Fill('?', width, kNumberFill);
    }
}

std::string PadText(std::string_view text, std::int16_t width, char mode) {
    text = text.substr(0, kMaxText);
    const int n = static_cast<int>(text.size());
    const char m = Upper(mode);
    if (n > width) {
        const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
        switch (m) {
            case 'L': return std::string(text.substr(0, w));
            case 'R': return std::string(text.substr(text.size() - w));
            case 'C': return std::string(text.substr(static_cast<std::size_t>((n - static_cast<int>(w)) / 2), w));
            case 'T': return Trim(text);
            default: return Fill('?', width, kPadBadModeLongFill);
        }
    }
    const int d = width - n;
    switch (m) {
        case 'L': return Limit(std::string(text) + Fill(' ', d, kPadLeftModeFill));
        case 'R': return Limit(Fill(' ', d, kPadRightModeFill) + std::string(text));
        case 'C':
            return Limit(Fill(' ', d / 2, kPadCentreLeftFill) + std::string(text) +
                         Fill(' ', d - d / 2, kPadCentreRightFill));
        case 'T': return Trim(text);
        default: return Fill('?', width, kPadBadModeShortFill);
    }
}

std::int16_t MaxOf(std::int16_t a, std::int16_t b) { return a < b ? b : a; }

std::int16_t MinOf(std::int16_t a, std::int16_t b) { return a > b ? b : a; }

}  // namespace toolkit
