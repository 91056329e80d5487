// Framed pop-up windows on the text screen that give back exactly what they
// covered: cells, text window, cursor and attribute.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace toolkit {

// top-left, top, top-right, left, right, bottom-left, bottom, bottom-right
using FrameChars = std::array<std::uint8_t, 8>;

extern const FrameChars kSingleFrame;  // ┌─┐│└┘
extern const FrameChars kDoubleFrame;  // ╔═╗║╚╝
extern const FrameChars kBlockFrame;   // █▀▄
extern const FrameChars kHeartsFrame;
extern const FrameChars kNotesFrame;
extern const FrameChars kFacesFrame;
extern const FrameChars kLightShadeFrame;
extern const FrameChars kMediumShadeFrame;
extern const FrameChars kDarkShadeFrame;

// Module start: empties the stack (frees nothing: windows left open at the
// end of a program are simply forgotten).
void ResetWindowStack();

// Corners are screen positions from 1, frame included. The inside of the frame
// becomes the current text window; it is not cleared.
void OpenWindow(int left, int top, int right, int bottom, std::string_view title, const FrameChars& frame,
                std::uint16_t attribute);
// Closes the top window; nothing when none is open.
void CloseWindow();
int OpenWindowCount();

}  // namespace toolkit
