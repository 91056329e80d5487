// Putting the picture into an output's pixels: nearest-neighbour scaling of
// any part of a frame into its place, and finding the parts that changed, so
// that a blinking cursor costs a few hundred pixels and not a whole window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/monitor.h"

namespace pc::monitor {

// An output's pixel memory: the window's surface or the browser's canvas
// bytes (no SDL type: the host fills it in).
struct Target {
    std::uint8_t* pixels = nullptr;
    int pitch = 0;          // bytes a row
    int bytesPerPixel = 4;  // 1 to 4
    int width = 0;
    int height = 0;
    std::uint32_t colours[16] = {};  // the pixel value of each colour number
};

// Draws the `area` (frame pixels) of `frame` into the picture rectangle `fit`
// of `target`, each target pixel taking the frame pixel it falls on. Drawing
// the parts of a frame one by one gives the same pixels as drawing it whole.
// Returns the target rectangle drawn.
Rect DrawArea(const Frame& frame, Rect area, Rect fit, Target& target);

// Fills `rect` of `target` with `pixel` (the black around the picture).
void FillArea(Target& target, Rect rect, std::uint32_t pixel);

// The areas (frame pixels) where `now` differs from `before`, which must have
// the same size: tiles of 32 x 16 pixels, runs of neighbouring tiles merged.
std::vector<Rect> ChangedAreas(const Frame& before, const Frame& now);

}  // namespace pc::monitor
