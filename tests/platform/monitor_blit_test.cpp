/*
 * Checks how a frame of colour numbers is scaled into a window's pixel memory, and how two frames
 * are compared to find the areas that changed. FitPicture places the picture in the window, and
 * DrawArea draws a part of the frame there and returns the window rectangle it covered. Random
 * pictures make a shifted or badly scaled pixel likely to show, since neighbours mostly differ.
 */
#include "platform/host/monitor_blit.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using pc::monitor::ChangedAreas;
using pc::monitor::DrawArea;
using pc::monitor::Frame;
using pc::monitor::Rect;
using pc::monitor::Target;

// The standard fixes the sequence of mt19937, so a given seed yields the same picture on every
// run. Pixels are stored row by row with values 0 to 15.
Frame RandomFrame(int width, int height, unsigned seed) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    std::mt19937 random(seed);
    for (int i = 0; i < width * height; ++i) frame.pixels.push_back(static_cast<std::uint8_t>(random() % 16));
    return frame;
}

// A 32-bit target whose colour numbers are 0x100 + n, filled with `fill`.
struct Window {
    Window(int width, int height, std::uint32_t fill) : pixels(static_cast<std::size_t>(width) * height, fill) {
        // The target points into this object's own vector. Resizing the vector would leave the
        // pointer dangling, and a copied Window would still draw into the original's memory.
        target.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        // The pitch is in bytes, unlike the width: four bytes for each pixel.
        target.pitch = width * 4;
        target.bytesPerPixel = 4;
        target.width = width;
        target.height = height;
        // These values differ from the fills used below, 0 and 0xDEAD, so an untouched pixel is
        // not mistaken for colour 0.
        for (int i = 0; i < 16; ++i) target.colours[i] = 0x100u + i;
    }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * target.width + x]; }
    std::vector<std::uint32_t> pixels;
    Target target;
};

TEST(DrawArea, TwiceTheSizeMakesEachPixelATwoByTwoBlockInsideTheBlackBorder) {
    const Frame frame = RandomFrame(640, 480, 1);
    Window window(1920, 1080, 0xDEAD);
    const Rect fit = pc::monitor::FitPicture(1920, 1080);  // 1280 x 960 at (320, 60)
    const Rect drawn = DrawArea(frame, {0, 0, 640, 480}, fit, window.target);
    EXPECT_EQ(drawn.x, 320);
    EXPECT_EQ(drawn.y, 60);
    EXPECT_EQ(drawn.w, 1280);
    EXPECT_EQ(drawn.h, 960);
    for (int y = 0; y < 480; y += 7) {
        for (int x = 0; x < 640; x += 5) {
            const std::uint32_t want = 0x100u + frame.pixels[y * 640 + x];
            ASSERT_EQ(window.At(320 + 2 * x, 60 + 2 * y), want);
            // The opposite corner of the same 2 x 2 block.
            ASSERT_EQ(window.At(321 + 2 * x, 61 + 2 * y), want);
        }
    }
    // The nearest columns and rows outside the picture, as 320 + 1280 = 1600 and 60 + 960 = 1020.
    // They keep the fill, so DrawArea leaves the border as it was.
    EXPECT_EQ(window.At(319, 500), 0xDEADu);
    EXPECT_EQ(window.At(1600, 500), 0xDEADu);
    EXPECT_EQ(window.At(900, 59), 0xDEADu);
    EXPECT_EQ(window.At(900, 1020), 0xDEADu);
}

TEST(DrawArea, PartsDrawnOneByOneGiveTheWholePicture) {
    const struct {
        int frameW, frameH, windowW, windowH;
    } cases[] = {
        {640, 400, 960, 720},  // text at 1.5 x 1.8
        {640, 400, 1024, 768},
        {640, 480, 1023, 767},
        {640, 400, 333, 250},  // smaller than the frame
    };
    for (const auto& c : cases) {
        const Frame frame = RandomFrame(c.frameW, c.frameH, 7);
        const Rect fit = pc::monitor::FitPicture(c.windowW, c.windowH);
        Window whole(c.windowW, c.windowH, 0);
        DrawArea(frame, {0, 0, frame.width, frame.height}, fit, whole.target);
        Window parts(c.windowW, c.windowH, 0);
        std::vector<bool> covered(whole.pixels.size(), false);
        for (int y = 0; y < frame.height; y += 16) {
            for (int x = 0; x < frame.width; x += 96) {
                // 640 is six parts of 96 and a rest of 64, hence the minimum. Both frame heights
                // are multiples of 16 and need none.
                const Rect drawn = DrawArea(frame, {x, y, std::min(96, frame.width - x), 16}, fit, parts.target);
                for (int ty = drawn.y; ty < drawn.y + drawn.h; ++ty)
                    for (int tx = drawn.x; tx < drawn.x + drawn.w; ++tx) {
                        // At uneven scales neighbouring parts must round their shared edge alike,
                        // or they would overlap or leave a gap.
                        ASSERT_FALSE(covered[ty * c.windowW + tx]) << "parts overlap at " << tx << "," << ty;
                        covered[ty * c.windowW + tx] = true;
                    }
            }
        }
        EXPECT_EQ(parts.pixels, whole.pixels) << c.windowW << "x" << c.windowH;
        int coveredCount = 0;
        for (const bool b : covered) coveredCount += b;
        // With no overlap found above, a total equal to the picture's area means that the parts
        // leave no gap.
        EXPECT_EQ(coveredCount, fit.w * fit.h) << c.windowW << "x" << c.windowH;
    }
}

TEST(ChangedAreas, TilesThatDifferMergedIntoRuns) {
    const Frame before = RandomFrame(640, 400, 3);
    EXPECT_TRUE(ChangedAreas(before, before).empty());

    Frame now = before;
    // Flipping the lowest bit is sure to change the pixel and keeps it within 0 to 15. Tiles are
    // 32 x 16, so (100, 50) rounds down to (96, 48).
    now.pixels[50 * 640 + 100] ^= 1;  // tile (96, 48)
    auto areas = ChangedAreas(before, now);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].x, 96);
    EXPECT_EQ(areas[0].y, 48);
    EXPECT_EQ(areas[0].w, 32);
    EXPECT_EQ(areas[0].h, 16);

    // Pixel (128, 63) is in the first column and last line of its tile, which joins the one at 96
    // into a single area 64 wide.
    now.pixels[63 * 640 + 128] ^= 1;   // the next tile along the same row
    now.pixels[399 * 640 + 639] ^= 1;  // the last tile
    areas = ChangedAreas(before, now);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].x, 96);
    EXPECT_EQ(areas[0].w, 64);
    EXPECT_EQ(areas[1].x, 608);
    EXPECT_EQ(areas[1].y, 384);
    EXPECT_EQ(areas[1].w, 32);

    const Frame graphics = RandomFrame(640, 480, 3);
    // The heights differ, 400 against 480, so the answer is one area the size of the new frame.
    areas = ChangedAreas(before, graphics);  // a new mode: all of it
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].w, 640);
    EXPECT_EQ(areas[0].h, 480);
}

}  // namespace
