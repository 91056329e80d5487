// The stack of pop-up windows. Frames and the covered cells are read and
// written straight in screen memory, a row at a time, not through the text
// output: that is fast and never wraps or scrolls.
#include "toolkit/window_stack.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/text_screen.h"
#include "toolkit/screen.h"

namespace toolkit {

const FrameChars kSingleFrame{0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9};
const FrameChars kDoubleFrame{0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC};
const FrameChars kBlockFrame{0xDB, 0xDF, 0xDB, 0xDB, 0xDB, 0xDB, 0xDC, 0xDB};
const FrameChars kHeartsFrame{0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03};
const FrameChars kNotesFrame{0x0E, 0x0D, 0x0E, 0x0E, 0x0E, 0x0E, 0x0D, 0x0E};
const FrameChars kFacesFrame{0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
const FrameChars kLightShadeFrame{0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0};
const FrameChars kMediumShadeFrame{0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1};
const FrameChars kDarkShadeFrame{0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2};

namespace {

enum FramePart { kTopLeft, kTop, kTopRight, kLeft, kRight, kBottomLeft, kBottom, kBottomRight };

constexpr std::size_t kLongestTitle = 63;

// One open window: the state before it opened and the cells it covers.
struct WindowNode {
    std::unique_ptr<ScreenState> savedState;
    std::unique_ptr<WindowNode> below;
    std::unique_ptr<std::uint8_t[]> savedCells;
    std::size_t savedBytes = 0;  // size of savedCells, guards a restore into a changed window
};

std::unique_ptr<WindowNode> topWindow;
int openCount = 0;

// Address of screen cell (col0, row0), or nullptr when it is off the screen.
std::uint8_t* CellAddress(int col0, int row0) {
    const int columns = pc::text::Columns();
    if (col0 < 0 || col0 >= columns || row0 < 0 || row0 >= pc::text::kRows) return nullptr;
    return pc::text::Memory() + (row0 * columns + col0) * 2;
}

// Width of the current text window in cells, 0 for a crossed window.
int WindowWidth(const pc::text::WindowCorners& w) { return std::max(0, w.right - w.left + 1); }
int WindowHeight(const pc::text::WindowCorners& w) { return std::max(0, w.bottom - w.top + 1); }

// Writes `count` cells (characters from `chars`, or `fill` repeated when
// chars is null) from position (x, y) of the current text window, cut at the
// window's right edge; positions outside the window write nothing.
void PutCells(int x, int y, const std::uint8_t* chars, int count, std::uint8_t fill, std::uint8_t attribute) {
    const pc::text::WindowCorners w = pc::text::GetWindow();
    const int c = x - 1 + w.left;
    const int r = y - 1 + w.top;
    if (c > 255 || c > w.right || r > 255 || r > w.bottom) return;
    if (c < w.left || r < w.top) return;
    if (count <= 0) return;
    count = std::min(count, w.right - c + 1);
    // Every cell of the run must lie on the screen row.
    if (CellAddress(c, r) == nullptr || CellAddress(c + count - 1, r) == nullptr) return;
    std::uint8_t* cell = CellAddress(c, r);
    for (int i = 0; i < count; ++i) {
        cell[2 * i] = chars != nullptr ? chars[i] : fill;
        cell[2 * i + 1] = attribute;
    }
}

void PutText(int x, int y, std::string_view text, std::uint8_t attribute) {
    PutCells(x, y, reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<int>(text.size()), 0, attribute);
}

void PutChars(int x, int y, int count, std::uint8_t c, std::uint8_t attribute) {
    PutCells(x, y, nullptr, count, c, attribute);
}

std::size_t WindowBytes() {
    const pc::text::WindowCorners w = pc::text::GetWindow();
    return static_cast<std::size_t>(WindowWidth(w)) * WindowHeight(w) * 2;
}

// Copies the cells of the current text window to or from `buffer`, row by
// row. The snow-check setting is always off on this PC, so each row moves as
// one block. Copying stops where the buffer ends.
void CopyRect(std::uint8_t* buffer, std::size_t bufferBytes, bool save) {
    const pc::text::WindowCorners w = pc::text::GetWindow();
    const std::size_t rowBytes = static_cast<std::size_t>(WindowWidth(w)) * 2;
    for (int row = w.top; row <= w.bottom && rowBytes <= bufferBytes; ++row) {
        std::uint8_t* first = CellAddress(w.left, row);
        std::uint8_t* last = CellAddress(w.right, row);
        if (first != nullptr && last != nullptr) {
            if (save) {
                std::memcpy(buffer, first, rowBytes);
            } else {
                std::memcpy(first, buffer, rowBytes);
            }
        }
        buffer += rowBytes;
        bufferBytes -= rowBytes;
    }
}

void SaveRect(std::uint8_t* buffer, std::size_t bytes) { CopyRect(buffer, bytes, true); }
void RestoreRect(std::uint8_t* buffer, std::size_t bytes) { CopyRect(buffer, bytes, false); }

// Frames the current text window and shrinks it by one cell on every side.
void DrawFrame(std::string_view title, const FrameChars& frame, std::uint8_t titleAttr, std::uint8_t frameAttr) {
    pc::text::WindowCorners w = pc::text::GetWindow();
    const int width = w.right - w.left + 1;
    const int height = w.bottom - w.top + 1;
    title = title.substr(0, kLongestTitle);

    PutChars(1, 1, 1, frame[kTopLeft], frameAttr);
    PutChars(2, 1, width - 2, frame[kTop], frameAttr);
    PutChars(width, 1, 1, frame[kTopRight], frameAttr);

    if (static_cast<int>(title.size()) > width - 2) title = title.substr(0, std::max(0, width - 2));
    PutText((width - static_cast<int>(title.size())) / 2 + 1, 1, title, titleAttr);

    for (int row = 2; row <= height - 1; ++row) {
        PutChars(1, row, 1, frame[kLeft], frameAttr);
        PutChars(width, row, 1, frame[kRight], frameAttr);
    }

    PutChars(1, height, 1, frame[kBottomLeft], frameAttr);
    PutChars(2, height, width - 2, frame[kBottom], frameAttr);
    PutChars(width, height, 1, frame[kBottomRight], frameAttr);

    w.left = static_cast<std::uint8_t>(w.left + 1);
    w.top = static_cast<std::uint8_t>(w.top + 1);
    w.right = static_cast<std::uint8_t>(w.right - 1);
    w.bottom = static_cast<std::uint8_t>(w.bottom - 1);
    pc::text::SetWindowDirect(w);
}

// Widens the current text window by one cell on every side: back from the
// inside of a frame to the whole window.
void ExpandWindow() {
    pc::text::WindowCorners w = pc::text::GetWindow();
    w.left = static_cast<std::uint8_t>(w.left - 1);
    w.top = static_cast<std::uint8_t>(w.top - 1);
    w.right = static_cast<std::uint8_t>(w.right + 1);
    w.bottom = static_cast<std::uint8_t>(w.bottom + 1);
    pc::text::SetWindowDirect(w);
}

}  // namespace

void ResetWindowStack() {
    // Windows still open are forgotten: their cells are not put back. Their
    // storage goes with them.
    topWindow.reset();
    openCount = 0;
}

void OpenWindow(int left, int top, int right, int bottom, std::string_view title, const FrameChars& frame,
                std::uint16_t attribute) {
    auto node = std::make_unique<WindowNode>();
    node->below = std::move(topWindow);
    topWindow = std::move(node);
    ++openCount;

    topWindow->savedState = std::make_unique<ScreenState>();
    SaveScreenState(*topWindow->savedState);

    // A window the text screen refuses leaves the previous one in force; that
    // one is then saved and framed, and closing still gives it back.
    pc::text::SetWindow(left, top, right, bottom);

    topWindow->savedBytes = WindowBytes();
    topWindow->savedCells = std::make_unique<std::uint8_t[]>(topWindow->savedBytes);
    SaveRect(topWindow->savedCells.get(), topWindow->savedBytes);

    const auto a = static_cast<std::uint8_t>(attribute & 0xFF);
    DrawFrame(title, frame, a, a);
}

void CloseWindow() {
    if (!topWindow) return;
    ExpandWindow();
    RestoreRect(topWindow->savedCells.get(), topWindow->savedBytes);
    topWindow->savedCells.reset();
    RestoreScreenState(*topWindow->savedState);
    topWindow->savedState.reset();
    std::unique_ptr<WindowNode> below = std::move(topWindow->below);
    topWindow = std::move(below);
    --openCount;
}

int OpenWindowCount() { return openCount; }

}  // namespace toolkit
