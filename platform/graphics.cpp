/*
 * Draws a 16-colour picture into one array of palette indices held in memory. Lines, boxes,
 * ellipses and text all end in Plot, which moves viewport coordinates to the screen, clips and
 * stores. The setters only change state shared by the whole file, so a new colour, thickness,
 * scale or viewport affects later drawing and not the pixels already there. Init resets that state
 * and notes the text mode, and Close sets that mode again. A failed operation leaves a code that
 * Result hands out once.
 */
#include "platform/graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/fonts.h"
#include "platform/power_on.h"
#include "platform/text_screen.h"

namespace pc::gfx {

namespace {

constexpr int kDriverNumber = 9;  // the VGA driver's number in the driver table

std::uint8_t pixels[kWidth * kHeight];
Availability availability = Availability::Ok;
bool active = false;
// Setting a text mode while graphics are open shows the text screen again
// (graphics stay open until Close).
bool shown = false;
int textModeBefore = text::kCO80;
int result = grOk;
int bkColor = 0;
int color = 15;
int fillColor = 15;
int thickness = 1;
int textScale = 1;
struct ViewPort {
    int x1, y1, x2, y2;
    bool clip;
} viewPort{0, 0, kWidth - 1, kHeight - 1, true};

// One pixel in viewport coordinates.
void Plot(int x, int y, int colour) {
    // The corners are inclusive, so a viewport from 100 to 199 has x from 0 to 99: 99 is drawn and
    // 100 is dropped.
    if (viewPort.clip && (x < 0 || y < 0 || x > viewPort.x2 - viewPort.x1 || y > viewPort.y2 - viewPort.y1)) return;
    x += viewPort.x1;
    y += viewPort.y1;
    // With clipping off a point may lie outside the viewport or even the screen; this test keeps
    // the array index in range.
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    pixels[y * kWidth + x] = static_cast<std::uint8_t>(colour & 15);
}

void HorizontalRun(int x1, int x2, int y, int colour) {
    for (int x = x1; x <= x2; ++x) Plot(x, y, colour);
}

// Bresenham's line, both end points included.
void ThinLine(int x1, int y1, int x2, int y2, int colour) {
    // dx is held positive and dy negative, so a single err serves every direction. From (0,0) to
    // (3,1) dx is 3, dy is -1 and err starts at 2; the points are (0,0), (1,0), (2,1) and (3,1).
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Plot(x1, y1, colour);
        // Tested after plotting, so a line whose ends coincide still draws one pixel.
        if (x1 == x2 && y1 == y2) break;
        // Taken once before the steps, as the first step changes err and the second must judge the
        // same position.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

// The outline points of an axis-parallel ellipse by the midpoint algorithm,
// one quadrant as offsets from the centre (the others by symmetry).
std::vector<std::pair<int, int>> EllipseQuadrant(int rx, int ry) {
    std::vector<std::pair<int, int>> points;
    // A zero radius makes the ellipse a straight line or a single point, listed directly without
    // the midpoint steps.
    if (rx == 0 || ry == 0) {
        for (int i = 0; i <= rx; ++i) points.emplace_back(i, 0);
        for (int j = 0; j <= ry; ++j) points.emplace_back(0, j);
        return points;
    }
    // The products outgrow 32 bits early: with both radii 200 and x near 141, ry2 * (2x + 1)² is
    // already about 3.2 billion.
    const std::int64_t rx2 = static_cast<std::int64_t>(rx) * rx;
    const std::int64_t ry2 = static_cast<std::int64_t>(ry) * ry;
    std::int64_t x = 0;
    std::int64_t y = ry;
    // px and py stay equal to 2 * ry2 * x and 2 * rx2 * y by addition alone; region 1 ends when px
    // reaches py. Radius 2 both ways gives (0,2) and (1,2) here, then (2,1) and (2,0) in region 2.
    std::int64_t px = 0;
    std::int64_t py = 2 * rx2 * y;
    // Region 1: slope above -1, step in x.
    std::int64_t p = ry2 - rx2 * ry + rx2 / 4;
    while (px < py) {
        points.emplace_back(static_cast<int>(x), static_cast<int>(y));
        ++x;
        px += 2 * ry2;
        // A negative p puts the midpoint inside the ellipse, so the outline stays on this row;
        // otherwise it moves one row towards the centre.
        if (p < 0) {
            p += ry2 + px;
        } else {
            --y;
            py -= 2 * rx2;
            p += ry2 + px - py;
        }
    }
    // Region 2: slope below -1, step in y.
    p = ry2 * (2 * x + 1) * (2 * x + 1) / 4 + rx2 * (y - 1) * (y - 1) - rx2 * ry2;
    while (y >= 0) {
        points.emplace_back(static_cast<int>(x), static_cast<int>(y));
        --y;
        py -= 2 * rx2;
        if (p > 0) {
            p += rx2 - py;
        } else {
            ++x;
            px += 2 * ry2;
            p += rx2 - py + px;
        }
    }
    return points;
}

// Mirrors one quadrant into four. The inside is painted first, so that the outline drawn
// afterwards stays visible on top of it.
void DrawEllipse(int cx, int cy, int rx, int ry, bool fill) {
    rx = std::abs(rx);
    ry = std::abs(ry);
    const auto quadrant = EllipseQuadrant(rx, ry);
    if (fill) {
        // Widest outline offset on each row: the inside runs between the
        // outline points of that row.
        std::vector<int> halfWidth(ry + 1, -1);
        // A flat stretch of outline gives several points on one row: radius 2 has (0,2) and (1,2),
        // so row 2 gets half width 1.
        for (auto [x, y] : quadrant) halfWidth[y] = std::max(halfWidth[y], x);
        for (int y = 0; y <= ry; ++y) {
            if (halfWidth[y] < 0) continue;
            HorizontalRun(cx - halfWidth[y], cx + halfWidth[y], cy + y, fillColor);
            // Row 0 is its own mirror image and needs painting only once.
            if (y != 0) HorizontalRun(cx - halfWidth[y], cx + halfWidth[y], cy - y, fillColor);
        }
    }
    for (auto [x, y] : quadrant) {
        Plot(cx + x, cy + y, color);
        Plot(cx - x, cy + y, color);
        Plot(cx + x, cy - y, color);
        Plot(cx - x, cy - y, color);
    }
}

}  // namespace

void SetAvailability(Availability a) { availability = a; }

// Only NoDriver fails here; under NoInit registration succeeds and the failure shows up in Init.
// Success leaves the stored result code as it was.
int RegisterDriver() {
    if (availability == Availability::NoDriver) {
        result = grInvalidDriver;
        return grInvalidDriver;
    }
    return kDriverNumber;
}

void Init() {
    if (availability != Availability::Ok) {
        result = grNotDetected;
        return;
    }
    // A second Init without Close keeps the mode noted by the first, so Close still goes back to
    // the mode from before graphics.
    if (!active) textModeBefore = text::Mode();
    std::memset(pixels, 0, sizeof pixels);
    bkColor = 0;
    viewPort = {0, 0, kWidth - 1, kHeight - 1, true};
    color = 15;
    fillColor = 15;
    thickness = 1;
    textScale = 1;
    result = grOk;
    active = true;
    shown = true;
}

int Result() {
    const int r = result;
    result = grOk;
    return r;
}

std::string ErrorMessage(int code) {
    switch (code) {
        case grOk: return "No error";
        case grNoInitGraph: return "Graphics not initialized";
        case grNotDetected: return "Graphics hardware not detected";
        case grFileNotFound: return "Device driver file not found";
        case grInvalidDriver: return "Invalid device driver";
        case grNoLoadMem: return "Not enough memory to load driver";
        case grError: return "Graphics error";
        default: return "Graphics error (" + std::to_string(code) + ")";
    }
}

void Close() {
    // Without open graphics there is no mode to go back to, and setting one would clear the text
    // screen.
    if (!active) return;
    active = false;
    shown = false;
    text::SetMode(textModeBefore);
}

bool Active() { return active && shown; }

void SetBkColor(int colour) { bkColor = colour & 15; }
int BkColor() { return bkColor; }

void SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
    // A rejected viewport leaves the previous one in force. Equal corners are accepted and give a
    // viewport of one pixel.
    if (x1 < 0 || y1 < 0 || x2 >= kWidth || y2 >= kHeight || x1 > x2 || y1 > y2) {
        result = grError;
        return;
    }
    viewPort = {x1, y1, x2, y2, clip};
}

void SetColor(int colour) { color = colour & 15; }
int GetColor() { return color; }
void SetFillColor(int colour) { fillColor = colour & 15; }
int GetFillColor() { return fillColor; }
// A thickness other than 3 counts as 1.
void SetLineThickness(int t) { thickness = t == 3 ? 3 : 1; }
void SetTextScale(int scale) { textScale = std::max(scale, 1); }
int GetMaxX() { return kWidth - 1; }
int GetMaxY() { return kHeight - 1; }

void Bar(int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Only the part that can show is walked, so huge boxes cost nothing extra.
    x1 = std::max(x1, -viewPort.x1);
    y1 = std::max(y1, -viewPort.y1);
    // These limits are the edges of the screen in viewport coordinates: with the viewport at x 100
    // the last column is 639 - 100 = 539. Plot still clips to the viewport. A box wholly off the
    // screen ends with its limits crossed and draws nothing.
    x2 = std::min(x2, kWidth - 1 - viewPort.x1);
    y2 = std::min(y2, kHeight - 1 - viewPort.y1);
    for (int y = y1; y <= y2; ++y) HorizontalRun(x1, x2, y, fillColor);
}

void Rectangle(int x1, int y1, int x2, int y2) {
    Line(x1, y1, x2, y1);
    Line(x2, y1, x2, y2);
    Line(x2, y2, x1, y2);
    Line(x1, y2, x1, y1);
}

void Line(int x1, int y1, int x2, int y2) {
    ThinLine(x1, y1, x2, y2, color);
    if (thickness == 3) {
        // Equal width and height count as wide, so a thick line of a single point becomes three
        // pixels one above the other.
        if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
            ThinLine(x1, y1 - 1, x2, y2 - 1, color);
            ThinLine(x1, y1 + 1, x2, y2 + 1, color);
        } else {
            ThinLine(x1 - 1, y1, x2 - 1, y2, color);
            ThinLine(x1 + 1, y1, x2 + 1, y2, color);
        }
    }
}

void PutPixel(int x, int y, int colour) { Plot(x, y, colour); }

void FillEllipse(int x, int y, int xRadius, int yRadius) { DrawEllipse(x, y, xRadius, yRadius, true); }
void Ellipse(int x, int y, int xRadius, int yRadius) { DrawEllipse(x, y, xRadius, yRadius, false); }
void Circle(int x, int y, int radius) { DrawEllipse(x, y, radius, radius, false); }

void OutTextXY(int x, int y, std::string_view text) {
    const int cell = 8 * textScale;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast keeps characters from 128 up as indices 128 to 255; a signed char would give a
        // negative index.
        const auto& glyph = fonts::kVga8x8[static_cast<std::uint8_t>(text[i])];
        const int left = x + static_cast<int>(i) * cell;
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                if (!(glyph[row] & (0x80 >> col))) continue;
                // Each set bit becomes a square of textScale pixels: at scale 2, column 3 covers
                // left + 6 and left + 7 on two rows.
                for (int dy = 0; dy < textScale; ++dy) {
                    HorizontalRun(left + col * textScale, left + col * textScale + textScale - 1,
                                  y + row * textScale + dy, color);
                }
            }
        }
    }
}

int TextWidth(std::string_view text) { return 8 * textScale * static_cast<int>(text.size()); }

const std::uint8_t* Pixels() { return pixels; }
std::uint8_t PixelAt(int x, int y) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
    return pixels[y * kWidth + x];
}

}  // namespace pc::gfx

namespace pc::detail {

// Leaves `active` set, so a later Close still restores the earlier text mode.
void HideGraphics() { gfx::shown = false; }

// Viewport, drawing colours, thickness and text scale are not touched here; a successful Init sets
// them.
void ResetGraphics() {
    gfx::availability = gfx::Availability::Ok;
    gfx::active = false;
    gfx::shown = false;
    gfx::result = gfx::grOk;
    gfx::textModeBefore = text::kCO80;
    std::memset(gfx::pixels, 0, sizeof gfx::pixels);
    gfx::bkColor = 0;
}

}  // namespace pc::detail
