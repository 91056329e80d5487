// The VGA ROM fonts for all 256 code page 437 characters: 8 x 16 for the text
// screen, 8 x 8 for graphics text. One byte a glyph row, bit 7 the leftmost pixel.
#pragma once

#include <cstdint>

namespace pc::fonts {

extern const std::uint8_t kVga8x16[256][16];
extern const std::uint8_t kVga8x8[256][8];

}  // namespace pc::fonts
