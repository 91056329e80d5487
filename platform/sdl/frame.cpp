/*
 * Turns the machine's text memory or graphics pixels into one frame of 32-bit colours, and works
 * out where a picture goes in an output. RenderFrame picks the source and sizes the frame before
 * either renderer writes to it by index. The blink phase affects text only. FitPicture works from
 * the output's size alone.
 */
#include "platform/sdl/frame.h"

#include <algorithm>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "platform/text_screen.h"

namespace pc::sdl {

namespace {

constexpr std::uint32_t Colour(int index) { return 0xFF000000u | kPalette[index & 15]; }

// The cursor is an underline on the last two lines of its cell.
constexpr int kCursorFirstLine = 14;
constexpr int kCursorLastLine = 15;

void RenderText(Frame& frame, BlinkPhase phase) {
    const int columns = pc::text::Columns();
    const int cellWidth = kTextWidth / columns;  // 8, or 16 in 40-column modes
    const int scaleX = cellWidth / 8;
    const std::uint8_t* memory = pc::text::Memory();

    // The cursor cell: window corner plus the position within the window.
    const auto window = pc::text::GetWindow();
    // WhereX and WhereY count from 1 within the window, hence the - 1 for a zero-based cell.
    const int cursorCol = window.left + pc::text::WhereX() - 1;
    const int cursorRow = window.top + pc::text::WhereY() - 1;

    for (int row = 0; row < pc::text::kRows; ++row) {
        for (int col = 0; col < columns; ++col) {
            const std::uint8_t ch = memory[(row * columns + col) * 2];
            const std::uint8_t attr = memory[(row * columns + col) * 2 + 1];
            const std::uint32_t fg = Colour(attr & 0x0F);
            // Bit 7 of the attribute means blinking, which leaves three bits for the background:
            // 9E is colour 14 on colour 1, blinking.
            const std::uint32_t bg = Colour((attr >> 4) & 0x07);
            const bool glyphShown = (attr & 0x80) == 0 || phase.characters;
            const bool cursorHere = phase.cursor && col == cursorCol && row == cursorRow;
            const std::uint8_t* glyph = pc::fonts::kVga8x16[ch];
            for (int line = 0; line < 16; ++line) {
                std::uint8_t bits = glyphShown ? glyph[line] : 0;
                // Comes after the glyph is chosen, so the cursor shows even over a blinking
                // character in its hidden phase.
                if (cursorHere && line >= kCursorFirstLine && line <= kCursorLastLine) bits = 0xFF;
                std::uint32_t* out = &frame.pixels[(row * 16 + line) * kTextWidth + col * cellWidth];
                for (int x = 0; x < 8; ++x) {
                    const std::uint32_t colour = (bits & (0x80 >> x)) ? fg : bg;
                    for (int s = 0; s < scaleX; ++s) *out++ = colour;
                }
            }
        }
    }
}

void RenderGraphics(Frame& frame) {
    std::uint32_t colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = Colour(i);
    // Only the lookup changes, so a new background colour recolours every pixel holding 0 without
    // touching the pixel memory.
    colours[0] = Colour(pc::gfx::BkColor());
    const std::uint8_t* pixels = pc::gfx::Pixels();
    const int count = pc::gfx::kWidth * pc::gfx::kHeight;
    for (int i = 0; i < count; ++i) frame.pixels[i] = colours[pixels[i] & 15];
}

}  // namespace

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
    // Taken at 80% or more of the largest height: 800 x 600 gives 2400 >= 2400 and shrinks to 640
    // x 480, while 1024 x 768 gives 2400 < 3072 and stays. A scale of 0, in a small output, would
    // leave no picture.
    if (scale >= 1 && 480 * scale * 5 >= h * 4) {
        w = 640 * scale;
        h = 480 * scale;
    }
    return {(width - w) / 2, (height - h) / 2, w, h};
}

}  // namespace pc::sdl
