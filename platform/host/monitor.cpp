#include "platform/host/monitor.h"

#include <algorithm>
#include <cstring>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/text_screen.h"

namespace pc::monitor {

namespace {

// The cursor is an underline on the last two lines of its cell.
constexpr int kCursorFirstLine = 14;
constexpr int kCursorLastLine = 15;

// For each glyph row byte, a mask with 0xFF in the bytes of its set pixels
// (bit 7 the leftmost, first in memory), so a row of a cell is drawn with one
// 8-byte store: the screen is redrawn for every blink of the cursor.
struct RowMasks {
    std::uint64_t single[256];      // 8 pixels
    std::uint64_t doubled[256][2];  // 16 pixels, each glyph column twice
    RowMasks() {
        for (int bits = 0; bits < 256; ++bits) {
            std::uint8_t bytes[16];
            for (int x = 0; x < 8; ++x) {
                const std::uint8_t value = (bits & (0x80 >> x)) ? 0xFF : 0x00;
                bytes[2 * x] = bytes[2 * x + 1] = value;
                reinterpret_cast<std::uint8_t*>(&single[bits])[x] = value;
            }
            std::memcpy(doubled[bits], bytes, sizeof bytes);
        }
    }
};

const RowMasks& Masks() {
    static const RowMasks masks;
    return masks;
}

constexpr std::uint64_t Spread(std::uint8_t colour) { return colour * 0x0101010101010101ull; }

void RenderText(Frame& frame, BlinkPhase phase) {
    const RowMasks& masks = Masks();
    const int columns = pc::text::Columns();
    const bool wide = columns == 40;  // double-width cells
    const int cellWidth = kTextWidth / columns;
    const std::uint8_t* memory = pc::text::Memory();

    // The cursor cell: window corner plus the position within the window.
    const auto window = pc::text::GetWindow();
    const int cursorCol = window.left + pc::text::WhereX() - 1;
    const int cursorRow = window.top + pc::text::WhereY() - 1;

    for (int row = 0; row < pc::text::kRows; ++row) {
        for (int col = 0; col < columns; ++col) {
            const std::uint8_t ch = memory[(row * columns + col) * 2];
            const std::uint8_t attr = memory[(row * columns + col) * 2 + 1];
            const std::uint64_t fg = Spread(attr & 0x0F);
            const std::uint64_t bg = Spread((attr >> 4) & 0x07);
            const bool glyphShown = (attr & 0x80) == 0 || phase.characters;
            const bool cursorHere = phase.cursor && col == cursorCol && row == cursorRow;
            const std::uint8_t* glyph = pc::fonts::kVga8x16[ch];
            for (int line = 0; line < 16; ++line) {
                std::uint8_t bits = glyphShown ? glyph[line] : 0;
                if (cursorHere && line >= kCursorFirstLine && line <= kCursorLastLine) bits = 0xFF;
                std::uint8_t* out = &frame.pixels[(row * 16 + line) * kTextWidth + col * cellWidth];
                if (wide) {
                    for (int half = 0; half < 2; ++half) {
                        const std::uint64_t mask = masks.doubled[bits][half];
                        const std::uint64_t pixels = (fg & mask) | (bg & ~mask);
                        std::memcpy(out + 8 * half, &pixels, 8);
                    }
                } else {
                    const std::uint64_t mask = masks.single[bits];
                    const std::uint64_t pixels = (fg & mask) | (bg & ~mask);
                    std::memcpy(out, &pixels, 8);
                }
            }
        }
    }
}

void RenderGraphics(Frame& frame) {
    // Palette entry 0 shows the background colour.
    std::uint8_t colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = static_cast<std::uint8_t>(i);
    colours[0] = static_cast<std::uint8_t>(pc::gfx::BkColor() & 15);
    const std::uint8_t* pixels = pc::gfx::Pixels();
    const int count = pc::gfx::kWidth * pc::gfx::kHeight;
    for (int i = 0; i < count; ++i) frame.pixels[i] = colours[pixels[i] & 15];
}

}  // namespace

bool BlinkShows() {
    if (pc::gfx::Active()) return false;
    const int columns = pc::text::Columns();
    const std::uint8_t* memory = pc::text::Memory();
    auto visible = [](std::uint8_t attr) { return (attr & 0x0F) != ((attr >> 4) & 0x07); };
    const auto window = pc::text::GetWindow();
    const int cursorCol = window.left + pc::text::WhereX() - 1;
    const int cursorRow = window.top + pc::text::WhereY() - 1;
    if (cursorCol >= 0 && cursorCol < columns && cursorRow >= 0 && cursorRow < pc::text::kRows &&
        visible(memory[(cursorRow * columns + cursorCol) * 2 + 1])) {
        return true;
    }
    for (int cell = 0; cell < pc::text::kRows * columns; ++cell) {
        const std::uint8_t attr = memory[cell * 2 + 1];
        if ((attr & 0x80) == 0 || !visible(attr)) continue;
        const std::uint8_t* glyph = pc::fonts::kVga8x16[memory[cell * 2]];
        for (int line = 0; line < 16; ++line) {
            if (glyph[line] != 0) return true;
        }
    }
    return false;
}

void RenderFrame(Frame& frame, BlinkPhase phase) {
    const bool graphics = pc::gfx::Active();
    frame.width = graphics ? pc::gfx::kWidth : kTextWidth;
    frame.height = graphics ? pc::gfx::kHeight : kTextHeight;
    frame.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height);
    if (graphics) {
        RenderGraphics(frame);
    } else {
        RenderText(frame, phase);
    }
}

Rect FitPicture(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    // The largest 4:3 rectangle that fits.
    int w = std::min(width, height * 4 / 3);
    int h = w * 3 / 4;
    // A whole multiple of 640 x 480 keeps every pixel the same size; take it
    // when it is not much smaller than the largest picture.
    const int scale = std::min(width / 640, height / 480);
    if (scale >= 1 && 480 * scale * 5 >= h * 4) {
        w = 640 * scale;
        h = 480 * scale;
    }
    return {(width - w) / 2, (height - h) / 2, w, h};
}

}  // namespace pc::monitor
