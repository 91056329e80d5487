// The canvas holds exactly the runner's pictures: text screens as
// `numbo-headless --png-text 640x480` draws them, graphics as its snapshot.
#include "platform/web/canvas_picture.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "platform/headless/snapshot.h"
#include "platform/text_screen.h"
#include "tests/e2e/png_read.h"
#include "tests/support/machine.h"

namespace {

using Machine = testsupport::MachineTest;
using pc::monitor::BlinkPhase;
using pc::monitor::Rect;
using pc::web::CanvasPicture;

// The canvas bytes as 0xRRGGBB, checking every alpha byte is 255.
std::uint32_t CanvasAt(const CanvasPicture& canvas, int x, int y) {
    const std::uint8_t* p = canvas.Rgba() + (static_cast<std::size_t>(y) * CanvasPicture::kWidth + x) * 4;
    EXPECT_EQ(p[3], 255);
    return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

// Number of canvas pixels that differ from the picture.
int Differences(const CanvasPicture& canvas, const std::string& png) {
    const e2e::Picture picture = e2e::ReadPng(png);
    EXPECT_EQ(picture.width, CanvasPicture::kWidth);
    EXPECT_EQ(picture.height, CanvasPicture::kHeight);
    int differ = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) differ += CanvasAt(canvas, x, y) != picture.At(x, y);
    }
    return differ;
}

class Canvas : public Machine {};

void BusyTextScreen() {
    pc::text::SetAttr(0x1E);
    pc::text::ClrScr();
    pc::text::GotoXY(3, 4);
    pc::text::Write("Numbo \x82\xB0\xDB");
    pc::text::SetAttr(0xCF);  // blinking
    pc::text::Write(" BLINK ");
    pc::text::SetAttr(0x70);
    pc::text::GotoXY(10, 20);
    pc::text::Write("cursor after this");
}

TEST_F(Canvas, TextScreensAreTheRunnersPicturesInTheirPhase) {
    for (const int mode : {pc::text::kCO80, pc::text::kCO40}) {
        pc::text::SetMode(mode);
        BusyTextScreen();
        CanvasPicture canvas;
        // The runner draws blinking characters shown and the cursor hidden.
        ASSERT_TRUE(canvas.Update(BlinkPhase{true, false}));
        EXPECT_EQ(Differences(canvas, pc::headless::TextPng(640, 480)), 0) << "mode " << mode;
        // The other phases differ where the blinking text and the cursor are.
        const auto changed = canvas.Update(BlinkPhase{false, true});
        ASSERT_TRUE(changed);
        EXPECT_GT(Differences(canvas, pc::headless::TextPng(640, 480)), 0);
        EXPECT_LT(changed->w * changed->h, 640 * 480 / 2);
    }
}

TEST_F(Canvas, GraphicsAreTheSnapshotOneToOne) {
    pc::gfx::Init();
    ASSERT_EQ(pc::gfx::Result(), pc::gfx::grOk);
    pc::gfx::SetBkColor(1);
    pc::gfx::SetFillColor(14);
    pc::gfx::Bar(100, 100, 300, 200);
    pc::gfx::SetColor(12);
    pc::gfx::Line(0, 479, 639, 0);
    CanvasPicture canvas;
    ASSERT_TRUE(canvas.Update(BlinkPhase{}));
    EXPECT_EQ(Differences(canvas, pc::headless::GraphicsPng()), 0);
    EXPECT_EQ(CanvasAt(canvas, 200, 150), 0xFFFF55u);
    EXPECT_EQ(CanvasAt(canvas, 5, 5), 0x0000AAu);  // colour 0 shows the background colour
}

TEST_F(Canvas, OnlyWhatChangedIsCopiedAgain) {
    BusyTextScreen();
    CanvasPicture canvas;
    const auto first = canvas.Update(BlinkPhase{true, true});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->w * first->h, 640 * 480);
    EXPECT_FALSE(canvas.Update(BlinkPhase{true, true})) << "nothing changed";
    // The cursor blinks off: only its cell, scaled to the canvas, changes.
    const auto cursor = canvas.Update(BlinkPhase{true, false});
    ASSERT_TRUE(cursor);
    EXPECT_LE(cursor->w, 32);
    EXPECT_LE(cursor->h, 20);
    pc::text::GotoXY(1, 1);
    pc::text::Write("X");
    const auto two = canvas.Update(BlinkPhase{true, false});
    ASSERT_TRUE(two);
    EXPECT_EQ(two->x, 0);
    EXPECT_EQ(two->y, 0);
    EXPECT_EQ(Differences(canvas, pc::headless::TextPng(640, 480)), 0);
    // Graphics open: the whole canvas again.
    pc::gfx::Init();
    const auto whole = canvas.Update(BlinkPhase{true, false});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->w * whole->h, 640 * 480);
}

}  // namespace
