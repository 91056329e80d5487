// Key presses of a web page (the DOM's KeyboardEvent key, code and modifier
// keys) as PC keyboard bytes, the same bytes the window build types, and
// which presses the page keeps from the browser.
#pragma once

#include <string>
#include <string_view>

namespace pc::web {

struct DomKey {
    std::string_view key;   // KeyboardEvent.key: "Enter", "F1", "ArrowUp", "a", "é", ...
    std::string_view code;  // KeyboardEvent.code: "Enter", "Numpad7", "KeyA", ...
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
};

struct KeyResult {
    std::string bytes;  // for the keyboard buffer; empty: nothing to type
    bool take = false;  // keep the press from the browser (preventDefault)
};

// Named keys (Enter, Esc, Backspace, F1-F10, arrows, Home, End, PgUp,
// PgDn, Ins, Del, also from the keypad with NumLock off) go through the PC's
// key table with their Shift, Ctrl and Alt variants, and the page always
// keeps them, so F1 shows Numbo's help and Backspace never leaves the page.
// A typed character (with no modifier but Shift, or with AltGr, which
// browsers report as Ctrl+Alt) is its code page 437 byte. Everything else,
// Ctrl+letter shortcuts among them, stays the browser's; so does Tab, which
// the programs have no use for: it moves between the picture and the page's
// tool bar, as on any page.
KeyResult MapDomKey(const DomKey& press);

// F11 and Alt+Enter: the page's own full screen, not the browser's.
bool IsFullscreenKey(const DomKey& press);

}  // namespace pc::web
