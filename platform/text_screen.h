// The colour text screen: screen memory as rows of 2-byte cells (character,
// attribute), the current text window, the cursor and the current attribute.
//
// Positions passed to these functions are from 1, as on the PC: window
// corners are screen positions, cursor positions are relative to the window.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc::text {

// Text mode numbers as the BIOS knows them.
constexpr int kBW40 = 0;
constexpr int kCO40 = 1;
constexpr int kBW80 = 2;
constexpr int kCO80 = 3;
constexpr int kRows = 25;

// Sets a text mode: 40 columns for modes 0 and 1, 80 for the others. Clears
// every cell to a blank in attribute 07, makes the whole screen the text
// window and puts the cursor at (1,1). The current attribute is kept.
void SetMode(int mode);
int Mode();
int Columns();  // 80 or 40

// The current text window, corners as screen positions from 1. Refused (the
// window stays as it was) when a corner is off the screen or the corners are
// crossed. On success the cursor goes to (1,1) of the new window.
void SetWindow(int left, int top, int right, int bottom);

// Window corners counted from 0, as stored; set directly without any check
// and without moving the cursor.
struct WindowCorners {
    std::uint8_t left, top, right, bottom;
};
WindowCorners GetWindow();
void SetWindowDirect(WindowCorners corners);

// Cursor within the current window, from 1. GotoXY to a position outside the
// window is ignored.
void GotoXY(int x, int y);
int WhereX();
int WhereY();

std::uint8_t Attr();
void SetAttr(std::uint8_t attr);

// Clears the current window to blanks in the current attribute; cursor to (1,1).
void ClrScr();

// Writes bytes at the cursor in the current attribute, wrapping at the
// window's right edge and scrolling the window up at its bottom. CR moves to
// column 1, LF one row down (scrolling at the bottom), BS one column left
// (not past column 1), BEL is ignored; every other byte is shown as its glyph.
void Write(std::string_view bytes);
void WriteLn();  // CR LF

// Direct access to screen memory: Columns() x 25 cells, 2 bytes each
// (character, attribute), cell (c, r) from 0 at byte offset (r*Columns()+c)*2.
std::uint8_t* Memory();
std::uint8_t CharAt(int col0, int row0);
std::uint8_t AttrAt(int col0, int row0);

// The snow-check setting of the text screen; always off on this PC.
bool SnowCheck();

}  // namespace pc::text
