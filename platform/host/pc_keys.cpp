/*
 * Turns named keys and typed text into keyboard bytes. Bytes gives a single control byte, or a
 * zero byte followed by a scan code for extended keys; TextBytes decodes UTF-8 and converts each
 * character to code page 437. An empty string means the input yields no key.
 */
#include "platform/host/pc_keys.h"

#include <cstdint>

#include "cp437/cp437.h"
#include "platform/keyboard.h"

namespace pc::keys {

namespace {

// The braces pick the initializer-list constructor, giving two characters with the zero first;
// parentheses would mean a count and a fill character.
std::string Extended(std::uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }
std::string Control(std::uint8_t code) { return std::string(1, static_cast<char>(code)); }

// A navigation key: plain scan code, and the Ctrl variant the BIOS keyboard
// read reports (0 where it reports none and drops the key).
struct NavKey {
    std::uint8_t plain;
    std::uint8_t ctrl;
};

bool FindNavKey(Key key, NavKey& nav) {
    using namespace pc::kbd;
    switch (key) {
        case Key::Home: nav = {kHome, kCtrlHome}; return true;
        case Key::End: nav = {kEnd, kCtrlEnd}; return true;
        case Key::PgUp: nav = {kPgUp, kCtrlPgUp}; return true;
        case Key::PgDn: nav = {kPgDn, kCtrlPgDn}; return true;
        case Key::Up: nav = {kUp, 0}; return true;
        case Key::Down: nav = {kDown, 0}; return true;
        case Key::Left: nav = {kLeft, 115}; return true;
        case Key::Right: nav = {kRight, 116}; return true;
        case Key::Ins: nav = {kIns, 0}; return true;
        case Key::Del: nav = {kDel, 0}; return true;
        default: return false;
    }
}

}  // namespace

std::string Bytes(Key key, Modifiers mods) {
    if (key >= Key::F1 && key <= Key::F10) {
        // Relies on F1 to F10 being consecutive in Key: Alt+F3 gives n = 2 and scan code 106. With
        // several modifiers held, Alt wins over Ctrl, and Ctrl over Shift.
        const int n = static_cast<int>(key) - static_cast<int>(Key::F1);  // 0..9
        if (mods.alt) return Extended(static_cast<std::uint8_t>(104 + n));
        if (mods.ctrl) return Extended(static_cast<std::uint8_t>(94 + n));
        if (mods.shift) return Extended(static_cast<std::uint8_t>(84 + n));
        return Extended(static_cast<std::uint8_t>(pc::kbd::kF1 + n));
    }
    switch (key) {
        case Key::Enter: return Control(pc::kbd::kEnter);
        case Key::Esc: return Control(pc::kbd::kEsc);
        case Key::Backspace: return Control(pc::kbd::kBackspace);
        case Key::Tab: return mods.shift ? Extended(15) : Control(pc::kbd::kTab);
        default: break;
    }
    NavKey nav{};
    if (!FindNavKey(key, nav)) return {};
    if (mods.alt) return {};  // the BIOS drops Alt with navigation keys
    if (mods.ctrl) return nav.ctrl != 0 ? Extended(nav.ctrl) : std::string{};
    return Extended(nav.plain);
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
        // Leads from 0xF8 up took the three-byte branch above and are caught here. They, or a
        // sequence cut short by the end of the text, stop the decoding; bytes converted so far are
        // kept.
        if (lead >= 0xF8 || i + length > utf8.size()) break;
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
            // 0xE9.
            ch = (ch << 6) | (next & 0x3F);
        }
        if (!valid) {
            // Skips just the lead, so a character after a broken sequence survives: in C3 41, the
            // 41 is decoded on its own.
            ++i;
            continue;
        }
        i += length;
        const int byte = pc::cp437::FromUnicode(ch);
        // Zero is dropped as well, because a zero byte marks an extended key in the output of
        // Bytes.
        if (byte > 0) out.push_back(static_cast<char>(byte));
    }
    return out;
}

}  // namespace pc::keys
