#include "platform/web/dom_keys.h"

#include "platform/host/pc_keys.h"

namespace pc::web {

namespace {

using pc::keys::Key;

struct NamedKey {
    std::string_view name;
    Key key;
};

// KeyboardEvent.key values (and the older names some browsers still send).
constexpr NamedKey kNamedKeys[] = {
    {"Enter", Key::Enter},
    {"Escape", Key::Esc},
    {"Esc", Key::Esc},
    {"Backspace", Key::Backspace},
    {"F1", Key::F1},
    {"F2", Key::F2},
    {"F3", Key::F3},
    {"F4", Key::F4},
    {"F5", Key::F5},
    {"F6", Key::F6},
    {"F7", Key::F7},
    {"F8", Key::F8},
    {"F9", Key::F9},
    {"F10", Key::F10},
    {"Home", Key::Home},
    {"End", Key::End},
    {"PageUp", Key::PgUp},
    {"PageDown", Key::PgDn},
    {"ArrowUp", Key::Up},
    {"Up", Key::Up},
    {"ArrowDown", Key::Down},
    {"Down", Key::Down},
    {"ArrowLeft", Key::Left},
    {"Left", Key::Left},
    {"ArrowRight", Key::Right},
    {"Right", Key::Right},
    {"Insert", Key::Ins},
    {"Delete", Key::Del},
    {"Del", Key::Del},
};

// KeyboardEvent.code values of the same keys, for presses whose key the
// browser could not name ("Unidentified", as some on-screen keyboards send).
constexpr NamedKey kNamedCodes[] = {
    {"Enter", Key::Enter}, {"NumpadEnter", Key::Enter}, {"Escape", Key::Esc},     {"Backspace", Key::Backspace},
    {"ArrowUp", Key::Up},  {"ArrowDown", Key::Down},    {"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right},
};

Key Find(std::string_view name, const NamedKey* table, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i].name == name) return table[i].key;
    }
    return Key::None;
}

// One character of UTF-8: the DOM names every other key with a word.
bool IsOneCharacter(std::string_view text) {
    if (text.empty()) return false;
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    return length == text.size();
}

}  // namespace

KeyResult MapDomKey(const DomKey& press) {
    Key key = Find(press.key, kNamedKeys, std::size(kNamedKeys));
    if (key == Key::None && (press.key == "Unidentified" || press.key.empty())) {
        key = Find(press.code, kNamedCodes, std::size(kNamedCodes));
    }
    if (key != Key::None) {
        if (press.meta) return {};  // the system's shortcuts
        return {pc::keys::Bytes(key, {press.shift, press.ctrl, press.alt}), true};
    }
    if (!IsOneCharacter(press.key) || press.meta) return {};
    const bool altGr = press.ctrl && press.alt;
    if ((press.ctrl || press.alt) && !altGr) return {};
    std::string bytes = pc::keys::TextBytes(press.key);
    const bool take = !bytes.empty();
    return {std::move(bytes), take};
}

bool IsFullscreenKey(const DomKey& press) {
    if (press.ctrl || press.meta) return false;
    if (press.key == "F11") return !press.alt;
    return press.key == "Enter" && press.alt;  // Alt+Enter, as in the window
}

}  // namespace pc::web
