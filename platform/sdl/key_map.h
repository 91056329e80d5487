// Translation of window key presses into PC keyboard bytes. The key codes and
// modifier bits are SDL's (SDL_Keycode, SDL_Keymod), passed as plain integers so
// that no SDL type leaves this folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/pc_keys.h"

namespace pc::sdl {

// The bytes a key press puts into the keyboard buffer for the keys that do not
// type a character: Enter, Esc, Backspace, Tab as their control codes; function
// and navigation keys as 0 and the BIOS scan code (with the Shift, Ctrl and Alt
// variants the BIOS knows); the keypad's digit keys as the navigation keys
// printed on them. Empty for every other key: characters arrive as text input.
std::string KeyBytes(std::int32_t keycode, std::uint16_t mod);

// A keypad key that types a digit or point when NumLock is on (as the system
// decides, Shift included): its navigation bytes count only when no text
// input comes with the press.
bool IsKeypadDigit(std::int32_t keycode);

// Typed text (UTF-8) as code page 437 bytes (shared with the browser).
using pc::keys::TextBytes;

// Alt+Enter switches between window and full screen instead of typing Enter.
bool IsFullscreenToggle(std::int32_t keycode, std::uint16_t mod);

}  // namespace pc::sdl
