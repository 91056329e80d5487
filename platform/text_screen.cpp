/*
 * Models a character display in one static byte array, with window, cursor and attribute as shared
 * state. Write turns bytes into cursor moves, LineFeed or PutGlyph; PutGlyph wraps through
 * LineFeed, which scrolls once the cursor is on the window's bottom row. Window and cursor are
 * stored from 0, while SetWindow, GotoXY, WhereX and WhereY deal in positions from 1.
 */
#include "platform/text_screen.h"

#include "platform/power_on.h"

#include <cstring>

namespace pc::text {

namespace {

constexpr int kMaxColumns = 80;

// Sized for 80 columns; with 40 the rows are packed closer and only the first 2000 bytes are in
// use.
std::uint8_t memory[kMaxColumns * kRows * 2];
int mode = kCO80;
int columns = 80;
WindowCorners window{0, 0, 79, 24};
// The cursor as a screen position from 0, as the BIOS keeps it.
int cursorCol = 0;
int cursorRow = 0;
std::uint8_t attr = 0x07;

// No bounds check. At 80 columns, column 5 of row 2 is at byte (2 * 80 + 5) * 2 = 330.
std::uint8_t* Cell(int col0, int row0) { return memory + (row0 * columns + col0) * 2; }

void BlankCells(int col0, int row0, int count, std::uint8_t attribute) {
    std::uint8_t* cell = Cell(col0, row0);
    for (int i = 0; i < count; ++i) {
        cell[i * 2] = ' ';
        cell[i * 2 + 1] = attribute;
    }
}

// The part of the window that lies in screen memory; corners set directly
// may be crossed or off the screen, and then nothing outside is touched.
struct CellArea {
    int left, top, right, bottom;
};
// The corners are unsigned, so only right and bottom need clamping. Crossed corners stay crossed,
// and callers must test for an empty area.
CellArea VisiblePart() {
    return CellArea{window.left, window.top, window.right < columns ? window.right : columns - 1,
                    window.bottom < kRows ? window.bottom : kRows - 1};
}

// Moves the window's rows up by one and blanks its bottom row in the
// current attribute.
void ScrollUp() {
    const CellArea visible = VisiblePart();
    const int width = visible.right - visible.left + 1;
    if (width <= 0 || visible.top > visible.bottom) return;
    // Runs from the top down, so that each row is copied before it is overwritten.
    for (int row = visible.top; row < visible.bottom; ++row) {
        std::memmove(Cell(visible.left, row), Cell(visible.left, row + 1), width * 2);
    }
    BlankCells(visible.left, visible.bottom, width, attr);
}

void LineFeed() {
    // Not just equality: SetWindowDirect can leave the cursor below the window, and it is then
    // pulled back to the bottom row.
    if (cursorRow >= window.bottom) {
        ScrollUp();
        cursorRow = window.bottom;
    } else {
        ++cursorRow;
    }
}

void PutGlyph(std::uint8_t ch) {
    // Off the screen the glyph is dropped, but the cursor still advances.
    if (cursorCol >= 0 && cursorCol < columns && cursorRow >= 0 && cursorRow < kRows) {
        std::uint8_t* cell = Cell(cursorCol, cursorRow);
        cell[0] = ch;
        cell[1] = attr;
    }
    // Wraps at once, so a glyph in the window's bottom right cell already scrolls it.
    if (++cursorCol > window.right) {
        cursorCol = window.left;
        LineFeed();
    }
}

}  // namespace

void SetMode(int newMode) {
    detail::HideGraphics();
    mode = newMode;
    // Must be set before the blanking below, as Cell uses it as the row stride.
    columns = (newMode == kBW40 || newMode == kCO40) ? 40 : 80;
    for (int row = 0; row < kRows; ++row) BlankCells(0, row, columns, 0x07);
    window = WindowCorners{0, 0, static_cast<std::uint8_t>(columns - 1), kRows - 1};
    cursorCol = 0;
    cursorRow = 0;
}

int Mode() { return mode; }
int Columns() { return columns; }

void SetWindow(int left, int top, int right, int bottom) {
    // Passing these checks also guarantees that the corners fit in a byte.
    if (left < 1 || top < 1 || right > columns || bottom > kRows || left > right || top > bottom) {
        return;
    }
    window = WindowCorners{static_cast<std::uint8_t>(left - 1), static_cast<std::uint8_t>(top - 1),
                           static_cast<std::uint8_t>(right - 1), static_cast<std::uint8_t>(bottom - 1)};
    cursorCol = window.left;
    cursorRow = window.top;
}

WindowCorners GetWindow() { return window; }

void SetWindowDirect(WindowCorners corners) { window = corners; }

void GotoXY(int x, int y) {
    const int col = window.left + x - 1;
    const int row = window.top + y - 1;
    if (x < 1 || y < 1 || col > window.right || row > window.bottom) return;
    cursorCol = col;
    cursorRow = row;
}

int WhereX() { return cursorCol - window.left + 1; }
int WhereY() { return cursorRow - window.top + 1; }

std::uint8_t Attr() { return attr; }
void SetAttr(std::uint8_t attribute) { attr = attribute; }

void ClrScr() {
    const CellArea visible = VisiblePart();
    for (int row = visible.top; row <= visible.bottom && visible.left <= visible.right; ++row) {
        BlankCells(visible.left, row, visible.right - visible.left + 1, attr);
    }
    cursorCol = window.left;
    cursorRow = window.top;
}

void Write(std::string_view bytes) {
    for (char c : bytes) {
        const auto ch = static_cast<std::uint8_t>(c);
        switch (ch) {
            case '\r': cursorCol = window.left; break;
            case '\n': LineFeed(); break;
            case '\b':
                // Only moves the cursor; the cell keeps its character.
                if (cursorCol > window.left) --cursorCol;
                break;
            case '\a': break;
            default: PutGlyph(ch);
        }
    }
}

void WriteLn() { Write("\r\n"); }

std::uint8_t* Memory() { return memory; }
std::uint8_t CharAt(int col0, int row0) { return Cell(col0, row0)[0]; }
std::uint8_t AttrAt(int col0, int row0) { return Cell(col0, row0)[1]; }

bool SnowCheck() { return false; }

}  // namespace pc::text
