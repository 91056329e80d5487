// Fitting texts and numbers into fields of fixed width. Texts are byte strings
// (code page 437) of at most 255 characters; widths and numbers are 16-bit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace toolkit {

std::string UpperText(std::string_view text);
// Modes (either case): C centred, L left, R right, P zero-padded, T trimmed.
std::string NumberText(std::int16_t number, std::int16_t width, char mode);
std::string PadText(std::string_view text, std::int16_t width, char mode);
std::int16_t MaxOf(std::int16_t a, std::int16_t b);
std::int16_t MinOf(std::int16_t a, std::int16_t b);

}  // namespace toolkit
