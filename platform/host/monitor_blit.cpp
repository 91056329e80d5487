/*
 * Finds which parts of a frame changed and copies parts of a frame, scaled, into an output's pixel
 * memory. ChangedAreas yields rectangles in frame pixels; DrawArea takes such a rectangle, maps it
 * to target pixels and looks each colour number up in the target's table. FillArea works directly
 * in target pixels. Both drawing functions clip to the target's size, and nothing is kept between
 * calls.
 */
#include "platform/host/monitor_blit.h"

#include <algorithm>
#include <cstring>

namespace pc::monitor {

namespace {

constexpr int kTileWidth = 32;
constexpr int kTileHeight = 16;

// The first target pixel (from the picture's edge) whose frame pixel is at or
// after `source`: target pixel t shows frame pixel t * sourceSize / targetSize.
int FirstTargetPixel(int source, int sourceSize, int targetSize) {
    // Rounding up makes this the inverse of the rounded-down division in DrawArea. From 640 to
    // 960, source 1 gives (960 + 639) / 640 = 2: target pixel 2 shows frame pixel 1, while pixel 1
    // still shows 0.
    return static_cast<int>((static_cast<long long>(source) * targetSize + sourceSize - 1) / sourceSize);
}

// Copies with memcpy because a pixel's address need not be aligned. The default case serves 1 and
// 3 bytes; more than 4 would read past `pixel`.
void Store(std::uint8_t* at, int bytesPerPixel, std::uint32_t pixel) {
    switch (bytesPerPixel) {
        case 4: std::memcpy(at, &pixel, 4); break;
        case 2: {
            const auto value = static_cast<std::uint16_t>(pixel);
            std::memcpy(at, &value, 2);
            break;
        }
        default: std::memcpy(at, &pixel, static_cast<std::size_t>(bytesPerPixel)); break;  // little-endian
    }
}

}  // namespace

Rect DrawArea(const Frame& frame, Rect area, Rect fit, Target& target) {
    if (frame.width <= 0 || frame.height <= 0 || fit.w <= 0 || fit.h <= 0) return {};
    const int x0 = FirstTargetPixel(area.x, frame.width, fit.w);
    // The end is computed like the start, so areas that touch in the frame touch in the target,
    // without gap or overlap.
    const int x1 = FirstTargetPixel(area.x + area.w, frame.width, fit.w);
    const int y0 = FirstTargetPixel(area.y, frame.height, fit.h);
    const int y1 = FirstTargetPixel(area.y + area.h, frame.height, fit.h);
    // Keep inside the target whatever `fit` says.
    const int left = std::max(x0, -fit.x);
    const int right = std::min(x1, target.width - fit.x);
    const int top = std::max(y0, -fit.y);
    const int bottom = std::min(y1, target.height - fit.y);
    // Also empty when shrinking skips the area: from 640 to 320, column 1 alone gives the range 1
    // to 1.
    if (left >= right || top >= bottom) return {};

    // The column mapping is the same for every row, so its divisions are done once.
    std::vector<int> sourceX(static_cast<std::size_t>(right - left));
    for (int x = left; x < right; ++x) {
        sourceX[x - left] = static_cast<int>(static_cast<long long>(x) * frame.width / fit.w);
    }
    const int bpp = target.bytesPerPixel;
    const std::size_t rowBytes = static_cast<std::size_t>(right - left) * bpp;
    // No frame row is -1, so the first line is drawn from the frame and lastRow is set before it
    // is copied from.
    int lastSourceY = -1;
    std::uint8_t* lastRow = nullptr;
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* out = target.pixels + static_cast<std::ptrdiff_t>(fit.y + y) * target.pitch +
                            static_cast<std::ptrdiff_t>(fit.x + left) * bpp;
        const int sourceY = static_cast<int>(static_cast<long long>(y) * frame.height / fit.h);
        if (sourceY == lastSourceY) {
            std::memcpy(out, lastRow, rowBytes);  // a frame row shown on several lines
        } else {
            const std::uint8_t* in = &frame.pixels[static_cast<std::size_t>(sourceY) * frame.width];
            if (bpp == 4) {  // the usual window format, worth its own loop
                for (std::size_t i = 0; i < sourceX.size(); ++i) {
                    const std::uint32_t pixel = target.colours[in[sourceX[i]] & 15];
                    std::memcpy(out + i * 4, &pixel, 4);
                }
            } else {
                for (std::size_t i = 0; i < sourceX.size(); ++i) {
                    Store(out + i * bpp, bpp, target.colours[in[sourceX[i]] & 15]);
                }
            }
        }
        lastSourceY = sourceY;
        lastRow = out;
    }
    return {fit.x + left, fit.y + top, right - left, bottom - top};
}

void FillArea(Target& target, Rect rect, std::uint32_t pixel) {
    const int left = std::max(rect.x, 0);
    const int right = std::min(rect.x + rect.w, target.width);
    const int top = std::max(rect.y, 0);
    const int bottom = std::min(rect.y + rect.h, target.height);
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* out = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
        for (int x = left; x < right; ++x) Store(out + x * target.bytesPerPixel, target.bytesPerPixel, pixel);
    }
}

// Frames of different size cannot be compared index by index, so the whole new frame counts as
// changed.
std::vector<Rect> ChangedAreas(const Frame& before, const Frame& now) {
    std::vector<Rect> areas;
    if (before.width != now.width || before.height != now.height || before.pixels.size() != now.pixels.size()) {
        areas.push_back({0, 0, now.width, now.height});
        return areas;
    }
    for (int ty = 0; ty < now.height; ty += kTileHeight) {
        const int h = std::min(kTileHeight, now.height - ty);
        int runStart = -1;
        // At width 640 the step at tx = 640 has no tile and counts as unchanged, which closes a
        // run reaching the right edge.
        for (int tx = 0; tx <= now.width; tx += kTileWidth) {
            bool changed = false;
            if (tx < now.width) {
                const int w = std::min(kTileWidth, now.width - tx);
                for (int y = ty; y < ty + h && !changed; ++y) {
                    const std::size_t at = static_cast<std::size_t>(y) * now.width + tx;
                    changed = std::memcmp(&before.pixels[at], &now.pixels[at], static_cast<std::size_t>(w)) != 0;
                }
            }
            if (changed && runStart < 0) runStart = tx;
            if (!changed && runStart >= 0) {
                // With tiles 32 and 64 changed, the run closes at tx = 96 with width 64. Runs
                // merge across a tile row, not down.
                areas.push_back({runStart, ty, std::min(tx, now.width) - runStart, h});
                runStart = -1;
            }
        }
    }
    return areas;
}

}  // namespace pc::monitor
