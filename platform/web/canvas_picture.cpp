/*
 * Keeps an RGBA image of the display and reports which part of it each update touched. Update
 * renders a new frame, compares it with the one last shown, draws the differing areas through
 * target_ into rgba_, then swaps the two frames for the next comparison.
 */
#include "platform/web/canvas_picture.h"

#include <algorithm>
#include <utility>

#include "platform/host/palette.h"

namespace pc::web {

std::uint32_t RgbaPixel(std::uint32_t rgb) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                   static_cast<std::uint8_t>(rgb), 0xFF};
    // Packed with red lowest: 0xAA5500 becomes 0xFF0055AA, which little-endian memory holds as AA
    // 55 00 FF.
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// target_ points into rgba_, so that vector must not be resized afterwards.
CanvasPicture::CanvasPicture() : rgba_(static_cast<std::size_t>(kWidth) * kHeight * 4) {
    // Left all zero: the first Update draws every pixel, opaque.
    target_.pixels = rgba_.data();
    target_.pitch = kWidth * 4;
    target_.bytesPerPixel = 4;  // stored little-endian: R first
    target_.width = kWidth;
    target_.height = kHeight;
    for (int i = 0; i < 16; ++i) target_.colours[i] = RgbaPixel(kPalette[i]);
}

std::optional<monitor::Rect> CanvasPicture::Update(monitor::BlinkPhase phase) {
    monitor::RenderFrame(frame_, phase);
    const monitor::Rect fit = monitor::FitPicture(kWidth, kHeight);
    std::vector<monitor::Rect> areas;
    // Frames of different sizes are not compared; the whole new frame is drawn.
    if (!drawn_ || frame_.width != shown_.width || frame_.height != shown_.height) {
        areas.push_back({0, 0, frame_.width, frame_.height});
    } else {
        areas = monitor::ChangedAreas(shown_, frame_);
    }
    std::optional<monitor::Rect> changed;
    for (const monitor::Rect& area : areas) {
        const monitor::Rect drawn = monitor::DrawArea(frame_, area, fit, target_);
        if (drawn.w <= 0 || drawn.h <= 0) continue;
        if (!changed) {
            changed = drawn;
            continue;
        }
        // One rectangle around every change: one copy into the canvas.
        const int left = std::min(changed->x, drawn.x);
        // For example, (0, 0, 10, 10) and (20, 5, 10, 10) join to (0, 0, 30, 15).
        const int top = std::min(changed->y, drawn.y);
        const int right = std::max(changed->x + changed->w, drawn.x + drawn.w);
        const int bottom = std::max(changed->y + changed->h, drawn.y + drawn.h);
        changed = monitor::Rect{left, top, right - left, bottom - top};
    }
    // shown_ now holds what was just drawn, and the older frame is reused as the next render's
    // buffer.
    std::swap(frame_, shown_);
    drawn_ = true;
    return changed;
}

}  // namespace pc::web
