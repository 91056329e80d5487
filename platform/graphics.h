// The 640 x 480, 16-colour graphics screen with a built-in driver.
//
// Coordinates are pixels, x to the right and y down from (0,0). Drawing
// coordinates are relative to the current viewport; with clipping on nothing
// is drawn outside it, and nothing is ever drawn outside the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc::gfx {

// Result codes.
constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;
constexpr int grFileNotFound = -3;
constexpr int grInvalidDriver = -4;
constexpr int grNoLoadMem = -5;
constexpr int grError = -11;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Failure injection for the headless runner (--graphics no-driver|no-init).
enum class Availability { Ok, NoDriver, NoInit };
void SetAvailability(Availability availability);

// Registers the built-in driver: returns a driver number >= 0, or a negative
// result code (also kept for Result()).
int RegisterDriver();
// Detects the hardware and opens the 640 x 480 screen: all pixels 0, palette
// entry 0 black, viewport the whole screen with clipping on, drawing colour 15,
// solid fill in colour 15, solid lines 1 pixel wide, text scale 1. Sets the
// result code (grOk on success) and switches the display to graphics.
void Init();
// Returns the result code of the last operation and resets it to grOk.
int Result();
std::string ErrorMessage(int code);
// Closes graphics and returns the display to the text mode in force before
// Init (setting that mode, which clears the text screen).
void Close();
// True while the graphics screen is shown: open, and no text mode set since.
bool Active();

// Palette entry 0 shows standard colour `colour` (0..15).
void SetBkColor(int colour);
int BkColor();

void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
void SetColor(int colour);
int GetColor();
void SetFillColor(int colour);  // solid fill
int GetFillColor();
void SetLineThickness(int thickness);  // 1 or 3, solid
void SetTextScale(int scale);          // 1, 2, ... 12: 8*scale pixels a cell
int GetMaxX();                         // 639
int GetMaxY();                         // 479

// Solid filled box in the fill colour, no outline, corners inclusive.
void Bar(int x1, int y1, int x2, int y2);
// Outline in the drawing colour and line thickness, corners inclusive.
void Rectangle(int x1, int y1, int x2, int y2);
// Line in the drawing colour. Thickness 3 adds the neighbouring lines: one
// pixel above and below for a line more wide than tall, left and right else.
void Line(int x1, int y1, int x2, int y2);
void PutPixel(int x, int y, int colour);
// Filled ellipse: the inside in the fill colour, the outline in the drawing colour.
void FillEllipse(int x, int y, int xRadius, int yRadius);
// Ellipse and circle outlines in the drawing colour.
void Ellipse(int x, int y, int xRadius, int yRadius);
void Circle(int x, int y, int radius);
// Text in the 8 x 8 font at the text scale, top-left corner at (x,y), drawing
// colour; only the glyphs' set pixels are drawn.
void OutTextXY(int x, int y, std::string_view text);
int TextWidth(std::string_view text);

// The framebuffer, palette indices 0..15, row-major 640 x 480; absolute
// coordinates, no viewport. For backends, snapshots and tests.
const std::uint8_t* Pixels();
std::uint8_t PixelAt(int x, int y);

}  // namespace pc::gfx
