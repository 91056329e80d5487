// Snapshots of the screen: text mode as text, graphics as PNG.
#pragma once

#include <string>

namespace pc::headless {

// "text 80x25 window L,T,R,B cursor C,R attr HH", then 25 lines of characters
// (UTF-8), an empty line, and 25 lines of attributes in hex.
std::string TextSnapshot();
// The framebuffer as a 640 x 480 RGB PNG in the standard palette.
std::string GraphicsPng();
// The text screen as an RGB PNG of `width` x `height` pixels, drawn as a
// window of that size shows it (the same code draws both), in the phase with
// blinking characters shown and the cursor hidden: the window passes through
// that phase for 133 ms in every 532, so a picture of it can be matched.
std::string TextPng(int width, int height);
// Writes NAME.txt or NAME.png into dir, as the display is now in text or
// graphics; with a `textPngWidth` x `textPngHeight` above zero a text screen
// is also written as NAME.png by TextPng.
void WriteSnapshot(const std::string& dir, const std::string& name, int textPngWidth = 0, int textPngHeight = 0);

}  // namespace pc::headless
