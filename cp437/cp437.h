// Code page 437 <-> Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc::cp437 {

// The Unicode character a byte shows on screen: 0 as a blank, 1-31 and 127 as
// their graphic symbols (☺ ... ▼, ⌂).
char32_t ToUnicode(std::uint8_t byte);
std::string ToUtf8(std::string_view bytes);  // each byte as ToUnicode, UTF-8 encoded
// The byte for a Unicode character, or -1 when code page 437 has none.
// Control characters below 32 are never produced from text input: -1.
int FromUnicode(char32_t ch);

}  // namespace pc::cp437
