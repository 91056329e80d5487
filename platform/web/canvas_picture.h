// The picture of the machine for a 640 x 480 canvas, as RGBA bytes: the
// monitor renderer's frame drawn as the window draws it into a 640 x 480
// window (a text screen's 400 lines stretched to 480, graphics one to one),
// so it holds exactly the pictures of `numbo-headless --png-text 640x480`.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host/monitor.h"
#include "platform/host/monitor_blit.h"

namespace pc::web {

// The canvas bytes of a colour 0xRRGGBB: R, G, B, A = 255 in memory order.
std::uint32_t RgbaPixel(std::uint32_t rgb);

class CanvasPicture {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    CanvasPicture();

    // Draws the display in `phase`; returns the part of the canvas that
    // changed (all of it the first time and when the mode changed), or
    // nothing when the picture is the same.
    std::optional<monitor::Rect> Update(monitor::BlinkPhase phase);

    // kWidth x kHeight pixels, 4 bytes each, rows from the top.
    const std::uint8_t* Rgba() const { return rgba_.data(); }

private:
    monitor::Frame frame_;
    monitor::Frame shown_;
    std::vector<std::uint8_t> rgba_;
    monitor::Target target_;
    bool drawn_ = false;
};

}  // namespace pc::web
