// Snapshots of the screen: text mode as text, graphics as PNG.
#pragma once

#include <string>

namespace pc::headless {

// "text 80x25 window L,T,R,B cursor C,R attr HH", then 25 lines of characters
// (UTF-8), an empty line, and 25 lines of attributes in hex.
std::string TextSnapshot();
// The framebuffer as a 640 x 480 RGB PNG in the standard palette.
std::string GraphicsPng();
// Writes NAME.txt or NAME.png into dir, as the display is now in text or graphics.
void WriteSnapshot(const std::string& dir, const std::string& name);

}  // namespace pc::headless
