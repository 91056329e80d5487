// The window build's PC: an SDL2 window that shows the screen as a monitor of
// the time would, the keyboard, the speaker through the sound card and the
// wall clock. No SDL type appears outside platform/sdl.
#pragma once

#include <functional>

namespace pc::sdl {

// Opens a window titled `title`, attaches it as the backend of our PC (which
// resets the machine to power-on state), runs `body` (pc::Run) and closes the
// window. Returns the program's exit code; closing the window ends the program
// with 0. Returns 1 with a message on stderr when no window can be opened.
int RunInWindow(const char* title, const std::function<void()>& body);

}  // namespace pc::sdl
