#include "platform/host/monitor.h"

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/text_screen.h"

namespace {

using pc::monitor::BlinkPhase;
using pc::monitor::Frame;
using pc::monitor::RenderFrame;

// A powered-on PC without a host: the model alone.
class Picture : public ::testing::Test {
protected:
    void SetUp() override { pc::Attach(nullptr); }
    void TearDown() override { pc::Attach(nullptr); }

    static void Put(int col, int row, std::uint8_t ch, std::uint8_t attr) {
        std::uint8_t* cell = pc::text::Memory() + (row * pc::text::Columns() + col) * 2;
        cell[0] = ch;
        cell[1] = attr;
    }
    int At(int x, int y) const { return frame_.pixels[y * frame_.width + x]; }

    // Checks the 8 x 16 cell at pixel (x0, y0), `scaleX` pixels a glyph column:
    // set glyph bits in `fg`, the rest in `bg`.
    void ExpectGlyph(int x0, int y0, int scaleX, std::uint8_t ch, int fg, int bg) {
        for (int line = 0; line < 16; ++line) {
            for (int x = 0; x < 8 * scaleX; ++x) {
                const bool set = pc::fonts::kVga8x16[ch][line] & (0x80 >> (x / scaleX));
                ASSERT_EQ(At(x0 + x, y0 + line), set ? fg : bg)
                    << "glyph " << int(ch) << " line " << line << " x " << x;
            }
        }
    }
    void ExpectSolid(int x0, int y0, int w, int h, int colour) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) ASSERT_EQ(At(x, y), colour) << x << "," << y;
    }

    Frame frame_;
};

TEST_F(Picture, TextCellsShowTheirGlyphInTheirColours) {
    Put(2, 3, 'A', 0x1E);     // yellow on blue
    Put(79, 24, 0xDB, 0x4F);  // full block, white on red, bottom right corner
    Put(0, 0, 'g', 0x70);     // black on grey
    pc::text::GotoXY(40, 1);  // keep the cursor away from the cells looked at
    RenderFrame(frame_, BlinkPhase{});
    ASSERT_EQ(frame_.width, 640);
    ASSERT_EQ(frame_.height, 400);
    ExpectGlyph(2 * 8, 3 * 16, 1, 'A', 14, 1);
    ExpectGlyph(79 * 8, 24 * 16, 1, 0xDB, 15, 4);
    ExpectGlyph(0, 0, 1, 'g', 0, 7);
    ExpectSolid(8, 0, 8, 16, 0);  // a power-on blank, attribute 07
}

TEST_F(Picture, BlinkingCharactersVanishInTheOffPhaseOverABackgroundOf0To7) {
    Put(5, 5, 'X', 0x9E);  // blinking yellow on blue
    Put(6, 5, 'X', 0xF0);  // blinking black on grey (background bit 3 is the blink)
    Put(7, 5, 'X', 0x1E);  // not blinking
    pc::text::GotoXY(1, 20);
    RenderFrame(frame_, BlinkPhase{true, true});
    ExpectGlyph(5 * 8, 5 * 16, 1, 'X', 14, 1);
    ExpectGlyph(6 * 8, 5 * 16, 1, 'X', 0, 7);
    RenderFrame(frame_, BlinkPhase{false, true});
    ExpectSolid(5 * 8, 5 * 16, 8, 16, 1);
    ExpectSolid(6 * 8, 5 * 16, 8, 16, 7);
    ExpectGlyph(7 * 8, 5 * 16, 1, 'X', 14, 1);
}

TEST_F(Picture, FortyColumnModesShowDoubleWidthCells) {
    pc::text::SetMode(pc::text::kCO40);
    Put(39, 0, 'W', 0x2F);
    Put(1, 12, 'i', 0x0A);
    pc::text::GotoXY(20, 20);
    RenderFrame(frame_, BlinkPhase{});
    ASSERT_EQ(frame_.width, 640);
    ASSERT_EQ(frame_.height, 400);
    ExpectGlyph(39 * 16, 0, 2, 'W', 15, 2);
    ExpectGlyph(16, 12 * 16, 2, 'i', 10, 0);
}

TEST_F(Picture, CursorIsABlinkingUnderlineInTheCellOfTheWindowPosition) {
    pc::text::SetWindow(11, 6, 30, 10);  // cursor positions count from (11,6)
    pc::text::GotoXY(3, 2);              // screen cell (12, 6) from 0
    Put(12, 6, 'a', 0x1C);               // light red on blue
    RenderFrame(frame_, BlinkPhase{true, true});
    const int x0 = 12 * 8;
    const int y0 = 6 * 16;
    for (int line = 0; line < 14; ++line) {
        for (int x = 0; x < 8; ++x) {
            const bool set = pc::fonts::kVga8x16[static_cast<unsigned char>('a')][line] & (0x80 >> x);
            ASSERT_EQ(At(x0 + x, y0 + line), set ? 12 : 1);
        }
    }
    ExpectSolid(x0, y0 + 14, 8, 2, 12);
    RenderFrame(frame_, BlinkPhase{true, false});
    ExpectGlyph(x0, y0, 1, 'a', 12, 1);
}

TEST_F(Picture, GraphicsShowTheFramebufferWithTheBackgroundColourForEntry0) {
    ASSERT_GE(pc::gfx::RegisterDriver(), 0);
    pc::gfx::Init();
    ASSERT_EQ(pc::gfx::Result(), pc::gfx::grOk);
    pc::gfx::PutPixel(10, 20, 4);
    pc::gfx::PutPixel(639, 479, 15);
    RenderFrame(frame_, BlinkPhase{});
    ASSERT_EQ(frame_.width, 640);
    ASSERT_EQ(frame_.height, 480);
    EXPECT_EQ(At(10, 20), 4);
    EXPECT_EQ(At(639, 479), 15);
    EXPECT_EQ(At(0, 0), 0);
    pc::gfx::SetBkColor(1);
    RenderFrame(frame_, BlinkPhase{});
    EXPECT_EQ(At(0, 0), 1);
    EXPECT_EQ(At(10, 20), 4);
    pc::gfx::Close();
    RenderFrame(frame_, BlinkPhase{});
    EXPECT_EQ(frame_.height, 400);
}

TEST(FitPicture, FourByThreeCentredAtWholeMultiplesWhereTheyFillMostOfTheOutput) {
    const struct {
        int w, h;
        pc::monitor::Rect fit;
    } cases[] = {
        {1280, 960, {0, 0, 1280, 960}},     {1920, 1080, {320, 60, 1280, 960}},  // 2x fills 89% of the height
        {2560, 1440, {320, 0, 1920, 1440}},                                      // 3x fills it all
        {1366, 768, {171, 0, 1024, 768}},  // 1x would fill only 62%: as large as fits
        {640, 480, {0, 0, 640, 480}},       {1000, 1000, {0, 125, 1000, 750}},  // 1x would fill only 64%
        {760, 580, {60, 50, 640, 480}},  // 1x fills 84% of the 570-line picture
        {300, 300, {0, 37, 300, 225}},   // below 1x
        {800, 200, {267, 0, 266, 199}},     {0, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto r = pc::monitor::FitPicture(c.w, c.h);
        EXPECT_EQ(r.x, c.fit.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.fit.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.fit.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.fit.h) << c.w << "x" << c.h;
    }
}

// Whether a host must wake for blink steps: only when a phase would change
// what the picture shows. Checked against the pictures themselves.
TEST_F(Picture, BlinkShowsExactlyWhenThePhasesDiffer) {
    const struct {
        const char* what;
        std::uint8_t cursorAttr;  // the cell under the cursor at (1,1)
        std::uint8_t ch, attr;    // one more cell, at column 10 of row 5
        bool graphics;
        bool shows;
    } cases[] = {
        {"the cursor on white on black", 0x07, 'A', 0x07, false, true},
        {"the cursor on black on black", 0x00, 'A', 0x07, false, false},
        {"a blinking letter", 0x00, 'A', 0x8F, false, true},
        {"a blinking blank", 0x00, ' ', 0x8F, false, false},
        {"a blinking letter in its background colour", 0x00, 'A', 0x91, false, false},
        {"graphics on show", 0x07, 'A', 0x8F, true, false},
    };
    for (const auto& c : cases) {
        pc::Attach(nullptr);
        Put(0, 0, ' ', c.cursorAttr);
        Put(9, 4, c.ch, c.attr);
        if (c.graphics) pc::gfx::Init();
        EXPECT_EQ(pc::monitor::BlinkShows(), c.shows) << c.what;
        Frame on, off;
        RenderFrame(on, BlinkPhase{true, true});
        RenderFrame(off, BlinkPhase{false, false});
        EXPECT_EQ(on.pixels != off.pixels, c.shows) << c.what;
    }
}

}  // namespace
