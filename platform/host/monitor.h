// The picture a monitor shows of the machine model, as colour numbers 0..15,
// and where it goes in a window. Shared by the window, the browser's canvas
// and the headless runner's pictures of text screens, so all draw the same
// pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace pc::monitor {

// Text mode is 25 rows of 16-line cells, 640 pixels wide (40-column modes show
// double-width cells); graphics is the 640 x 480 framebuffer.
constexpr int kTextWidth = 640;
constexpr int kTextHeight = 400;

// The blink phases of the moment: blinking characters (attribute bit 7) and
// the cursor are shown only in their "on" phase.
struct BlinkPhase {
    bool characters = true;
    bool cursor = true;
};

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // colour numbers 0..15, row-major, width * height
};

// Renders the current display (graphics when open, else the text screen with
// its blinking characters and underline cursor) into `frame`, resizing it.
void RenderFrame(Frame& frame, BlinkPhase phase);

// Whether the blink phase shows in the picture now: a text screen whose
// cursor cell has a foreground other than its background, or with a blinking
// character that has pixels in a colour of their own. A host waiting for a
// key need not wake for blink steps while it does not.
bool BlinkShows();

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where the 4:3 picture goes in an output of `width` x `height` pixels:
// centred, at a whole multiple of 640 x 480 when that fills most of the
// output, else as large as fits; never wider or taller than the output.
Rect FitPicture(int width, int height);

}  // namespace pc::monitor
