#include "platform/sdl/key_map.h"

#include <SDL_keyboard.h>

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace pc::sdl {

namespace {

std::string Extended(std::uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

// A navigation key: plain scan code, and the Ctrl variant the original BIOS
// keyboard read reports (0 where it reports none and drops the key).
struct NavKey {
    std::uint8_t plain;
    std::uint8_t ctrl;
};

// The grey navigation keys and the keypad's digit keys.
bool FindNavKey(std::int32_t keycode, NavKey& key) {
    using namespace pc::kbd;
    switch (keycode) {
        case SDLK_HOME: key = {kHome, kCtrlHome}; return true;
        case SDLK_END: key = {kEnd, kCtrlEnd}; return true;
        case SDLK_PAGEUP: key = {kPgUp, kCtrlPgUp}; return true;
        case SDLK_PAGEDOWN: key = {kPgDn, kCtrlPgDn}; return true;
        case SDLK_UP: key = {kUp, 0}; return true;
        case SDLK_DOWN: key = {kDown, 0}; return true;
        case SDLK_LEFT: key = {kLeft, 115}; return true;
        case SDLK_RIGHT: key = {kRight, 116}; return true;
        case SDLK_INSERT: key = {kIns, 0}; return true;
        case SDLK_DELETE: key = {kDel, 0}; return true;
        default: break;
    }
    switch (keycode) {
        case SDLK_KP_7: key = {kHome, kCtrlHome}; return true;
        case SDLK_KP_1: key = {kEnd, kCtrlEnd}; return true;
        case SDLK_KP_9: key = {kPgUp, kCtrlPgUp}; return true;
        case SDLK_KP_3: key = {kPgDn, kCtrlPgDn}; return true;
        case SDLK_KP_8: key = {kUp, 0}; return true;
        case SDLK_KP_2: key = {kDown, 0}; return true;
        case SDLK_KP_4: key = {kLeft, 115}; return true;
        case SDLK_KP_6: key = {kRight, 116}; return true;
        case SDLK_KP_0: key = {kIns, 0}; return true;
        case SDLK_KP_PERIOD: key = {kDel, 0}; return true;
        default: return false;
    }
}

}  // namespace

std::string KeyBytes(std::int32_t keycode, std::uint16_t mod) {
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_ALT) != 0;

    if (keycode >= SDLK_F1 && keycode <= SDLK_F10) {
        const int n = keycode - SDLK_F1;  // 0..9
        if (alt) return Extended(static_cast<std::uint8_t>(104 + n));
        if (ctrl) return Extended(static_cast<std::uint8_t>(94 + n));
        if (shift) return Extended(static_cast<std::uint8_t>(84 + n));
        return Extended(static_cast<std::uint8_t>(pc::kbd::kF1 + n));
    }

    switch (keycode) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return std::string(1, static_cast<char>(pc::kbd::kEnter));
        case SDLK_ESCAPE: return std::string(1, static_cast<char>(pc::kbd::kEsc));
        case SDLK_BACKSPACE: return std::string(1, static_cast<char>(pc::kbd::kBackspace));
        case SDLK_TAB: return shift ? Extended(15) : std::string(1, static_cast<char>(pc::kbd::kTab));
        default: break;
    }

    NavKey key{};
    if (!FindNavKey(keycode, key)) return {};
    if (alt) return {};  // the BIOS drops Alt with navigation keys
    if (ctrl) return key.ctrl != 0 ? Extended(key.ctrl) : std::string{};
    return Extended(key.plain);
}

std::string TextBytes(std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int length = 1;
        char32_t ch = lead;
        if (lead >= 0xF0 && lead < 0xF8) {
            length = 4;
            ch = lead & 0x07;
        } else if (lead >= 0xE0) {
            length = 3;
            ch = lead & 0x0F;
        } else if (lead >= 0xC0) {
            length = 2;
            ch = lead & 0x1F;
        } else if (lead >= 0x80) {
            ++i;  // a stray continuation byte
            continue;
        }
        if (lead >= 0xF8 || i + length > utf8.size()) break;
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            ch = (ch << 6) | (next & 0x3F);
        }
        if (!valid) {
            ++i;
            continue;
        }
        i += length;
        const int byte = pc::cp437::FromUnicode(ch);
        if (byte > 0) out.push_back(static_cast<char>(byte));
    }
    return out;
}

bool IsKeypadDigit(std::int32_t keycode) {
    return (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_0) || keycode == SDLK_KP_PERIOD;
}

bool IsFullscreenToggle(std::int32_t keycode, std::uint16_t mod) {
    return (keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER) && (mod & KMOD_ALT) != 0;
}

}  // namespace pc::sdl
