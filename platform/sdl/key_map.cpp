/*
 * Turns an SDL key press into PC keyboard bytes in two steps: the keycode becomes a Key, then the
 * shared key table adds the modifiers. The two predicates let the event loop treat keypad digits
 * and Alt+Enter separately. Nothing here keeps state.
 */
#include "platform/sdl/key_map.h"

#include <SDL_keyboard.h>

#include "platform/host/pc_keys.h"

namespace pc::sdl {

namespace {

using pc::keys::Key;

// The grey navigation keys, the keypad's digit keys as the navigation keys
// printed on them, and the keys with control codes.
Key FindKey(std::int32_t keycode) {
    // Both SDL's codes and Key run F1 to F10 without a gap, so the offset carries over: SDLK_F3 is
    // 2 past SDLK_F1 and gives Key::F3.
    if (keycode >= SDLK_F1 && keycode <= SDLK_F10) {
        return static_cast<Key>(static_cast<int>(Key::F1) + (keycode - SDLK_F1));
    }
    switch (keycode) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_ESCAPE: return Key::Esc;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_TAB: return Key::Tab;
        case SDLK_HOME:
        case SDLK_KP_7: return Key::Home;
        case SDLK_END:
        case SDLK_KP_1: return Key::End;
        case SDLK_PAGEUP:
        case SDLK_KP_9: return Key::PgUp;
        case SDLK_PAGEDOWN:
        case SDLK_KP_3: return Key::PgDn;
        case SDLK_UP:
        case SDLK_KP_8: return Key::Up;
        case SDLK_DOWN:
        case SDLK_KP_2: return Key::Down;
        case SDLK_LEFT:
        case SDLK_KP_4: return Key::Left;
        case SDLK_RIGHT:
        case SDLK_KP_6: return Key::Right;
        case SDLK_INSERT:
        case SDLK_KP_0: return Key::Ins;
        case SDLK_DELETE:
        case SDLK_KP_PERIOD: return Key::Del;
        default: return Key::None;
    }
}

}  // namespace

std::string KeyBytes(std::int32_t keycode, std::uint16_t mod) {
    pc::keys::Modifiers mods;
    // Each KMOD mask covers the left and right key, so either one counts.
    mods.shift = (mod & KMOD_SHIFT) != 0;
    mods.ctrl = (mod & KMOD_CTRL) != 0;
    mods.alt = (mod & KMOD_ALT) != 0;
    return pc::keys::Bytes(FindKey(keycode), mods);
}

bool IsKeypadDigit(std::int32_t keycode) {
    // SDL orders the keypad 1 to 9, then 0, so this range holds all ten digits. Keypad 5 is among
    // them, though FindKey gives it Key::None.
    return (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_0) || keycode == SDLK_KP_PERIOD;
}

bool IsFullscreenToggle(std::int32_t keycode, std::uint16_t mod) {
    return (keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER) && (mod & KMOD_ALT) != 0;
}

}  // namespace pc::sdl
