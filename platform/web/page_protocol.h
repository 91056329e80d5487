// The numbers the page's script and the program hand each other across the
// calls between JavaScript and WebAssembly. web/protocol.js gives the same
// numbers the same names (tests/webjs checks that the two agree); the store
// kinds are StoreRequest::Kind (folder_store.h), the lock answers
// pc::LockAnswer (platform/files.h) by their values.
#pragma once

namespace pc::web {

// numbo_web_key's `modifiers`: a bit for each modifier key held.
enum class Modifier : int { Shift = 1, Ctrl = 2, Alt = 4, Meta = 8 };

// What numbo_web_key and numbo_web_text answer, as bits the page acts on.
enum class KeyAnswer : int {
    Keep = 1,        // the page keeps the press from the browser (preventDefault)
    Typed = 2,       // bytes went into the keyboard buffer: a waiting program wakes
    Fullscreen = 4,  // the page's full screen goes on or off
};

// What numbo_web_screen_update answers, as bits.
enum class ScreenState : int {
    Changed = 1,   // the words or the news differ from the last read
    Graphics = 2,  // the graphics screen is on show: no words
};

constexpr bool Holds(int modifiers, Modifier m) { return (modifiers & static_cast<int>(m)) != 0; }
constexpr int Bit(KeyAnswer a) { return static_cast<int>(a); }
constexpr int Bit(ScreenState s) { return static_cast<int>(s); }

}  // namespace pc::web
