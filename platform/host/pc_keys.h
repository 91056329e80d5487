// The PC's keys that do not type a character, and the bytes each puts into
// the keyboard buffer with the Shift, Ctrl and Alt variants the BIOS knows;
// typed text as code page 437 bytes. The window and the browser each map
// their own key events onto these, so both type the same bytes.
#pragma once

#include <string>
#include <string_view>

namespace pc::keys {

enum class Key {
    None,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,  // in order
    Enter,
    Esc,
    Backspace,
    Tab,
    Home,
    End,
    PgUp,
    PgDn,
    Up,
    Down,
    Left,
    Right,
    Ins,
    Del,
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// Enter, Esc, Backspace, Tab as their control codes (Shift+Tab as 0 15);
// F1-F10 as 0 and the scan code of the plain, Shift, Ctrl or Alt key;
// navigation keys as 0 and the scan code, Ctrl with Home, End, PgUp, PgDn,
// Left and Right as their Ctrl codes. Empty where the BIOS reports nothing
// (Key::None, Ctrl+Up, Alt with a navigation key).
std::string Bytes(Key key, Modifiers mods);

// Typed text (UTF-8) as code page 437 bytes; characters the code page lacks,
// control characters and broken UTF-8 are dropped.
std::string TextBytes(std::string_view utf8);

}  // namespace pc::keys
