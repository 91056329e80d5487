/*
 * Checks how browser key presses turn into the bytes a text program reads, and which presses are
 * left to the browser. Each row builds a DomKey from the key name, the physical code and four
 * modifiers, and passes it to the mapping. The result has two independent parts, the bytes typed
 * and whether the press is taken. A second table covers the separate question of which presses
 * switch to full screen.
 */
#include "platform/web/dom_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pc::web::DomKey;
using pc::web::MapDomKey;

// Extended keys are two bytes, a zero and then the scan code. The braces matter: they list the
// characters, while parentheses would read the same arguments as a count of zero and a fill
// character.
std::string Ext(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }
std::string Byte(int byte) { return std::string(1, static_cast<char>(byte)); }

struct Case {
    const char* what;
    DomKey press;
    std::string bytes;
    // Separate from bytes, because a press can be taken and still type nothing, as Ctrl+Up does.
    bool take;
};

// The flags are positional, in the order shift, ctrl, alt, meta, so a case for Alt has to spell
// out the two before it. The callers pass string literals, so the views stay valid for the whole
// table.
DomKey Press(std::string_view key, std::string_view code, bool shift = false, bool ctrl = false, bool alt = false,
             bool meta = false) {
    return DomKey{key, code, shift, ctrl, alt, meta};
}

TEST(DomKeys, PressesBecomeTheBytesTheWindowBuildTypes) {
    // The function keys have a separate run of codes for each modifier: F1 is 59 and F10 68,
    // Shift+F1 is 84, Ctrl+F10 103 and Alt+F5 108. The key name normally decides, which is how
    // Numpad7 can be Home or "7"; the physical code helps out when the name is "Unidentified", as
    // for the on-screen Enter. Ctrl and Alt together count as AltGr and still type a character,
    // while either one alone leaves letters to the browser.
    const Case cases[] = {
        {"Enter", Press("Enter", "Enter"), Byte(13), true},
        {"keypad Enter", Press("Enter", "NumpadEnter"), Byte(13), true},
        {"Esc", Press("Escape", "Escape"), Byte(27), true},
        {"Backspace never leaves the page", Press("Backspace", "Backspace"), Byte(8), true},
        {"Tab moves the page's focus", Press("Tab", "Tab"), "", false},
        {"Shift+Tab moves it back", Press("Tab", "Tab", true), "", false},
        {"an unnamed on-screen Tab", Press("Unidentified", "Tab"), "", false},
        {"F1 is Numbo's help", Press("F1", "F1"), Ext(59), true},
        {"F10", Press("F10", "F10"), Ext(68), true},
        {"Shift+F1", Press("F1", "F1", true), Ext(84), true},
        {"Ctrl+F10", Press("F10", "F10", false, true), Ext(103), true},
        {"Alt+F5", Press("F5", "F5", false, false, true), Ext(108), true},
        {"Home", Press("Home", "Home"), Ext(71), true},
        {"arrows", Press("ArrowUp", "ArrowUp"), Ext(72), true},
        {"old arrow name", Press("Left", "ArrowLeft"), Ext(75), true},
        {"PgDn", Press("PageDown", "PageDown"), Ext(81), true},
        {"Del", Press("Delete", "Delete"), Ext(83), true},
        {"Ins", Press("Insert", "Insert"), Ext(82), true},
        {"Ctrl+Home", Press("Home", "Home", false, true), Ext(119), true},
        {"Ctrl+PgUp", Press("PageUp", "PageUp", false, true), Ext(132), true},
        {"Ctrl+Up types nothing but stays with the page", Press("ArrowUp", "ArrowUp", false, true), "", true},
        {"Alt+Left is no Back button", Press("ArrowLeft", "ArrowLeft", false, false, true), "", true},
        {"keypad 7 without NumLock is Home", Press("Home", "Numpad7"), Ext(71), true},
        {"keypad 7 with NumLock types 7", Press("7", "Numpad7"), "7", true},
        {"keypad 5 without NumLock", Press("Clear", "Numpad5"), "", false},
        {"a letter", Press("a", "KeyA"), "a", true},
        {"a capital", Press("A", "KeyA", true), "A", true},
        {"space", Press(" ", "Space"), " ", true},
        {"a digit", Press("1", "Digit1"), "1", true},
        {"e acute", Press("\xC3\xA9", "Digit2"), Byte(0x82), true},
        {"AltGr (Ctrl+Alt) types", Press("@", "KeyQ", false, true, true), "@", true},
        {"euro sign has no byte", Press("\xE2\x82\xAC", "KeyE", false, true, true), "", false},
        {"Ctrl+R stays the browser's", Press("r", "KeyR", false, true), "", false},
        {"Alt+letter stays the browser's", Press("f", "KeyF", false, false, true), "", false},
        {"Meta+F1 stays the system's", Press("F1", "F1", false, false, false, true), "", false},
        {"F11 types nothing", Press("F11", "F11"), "", false},
        {"F12 stays the browser's", Press("F12", "F12"), "", false},
        {"Shift alone", Press("Shift", "ShiftLeft", true), "", false},
        {"a dead key", Press("Dead", "BracketLeft"), "", false},
        {"an unnamed on-screen Enter", Press("Unidentified", "Enter"), Byte(13), true},
        {"an unnamed on-screen letter", Press("Unidentified", ""), "", false},
        {"an emoji", Press("\xF0\x9F\x98\x80", ""), "", false},
    };
    for (const Case& c : cases) {
        const auto result = MapDomKey(c.press);
        // Comparing as std::string includes the leading zero byte, which a C string comparison
        // would take for the end.
        EXPECT_EQ(result.bytes, c.bytes) << c.what;
        EXPECT_EQ(result.take, c.take) << c.what;
    }
}

TEST(DomKeys, F11AndAltEnterAreThePagesFullScreen) {
    // Enter needs Alt, and Shift may be added, but Ctrl or Meta rules it out; this keeps
    // AltGr+Enter, which arrives as Ctrl+Alt, from switching. F11 counts alone but not with Ctrl
    // or Alt. MapDomKey neither types nor takes plain F11, so the two functions do not compete for
    // it.
    const struct {
        const char* what;
        DomKey press;
        bool fullscreen;
    } cases[] = {
        {"F11", Press("F11", "F11"), true},
        {"Alt+Enter, as in the window", Press("Enter", "Enter", false, false, true), true},
        {"Alt+keypad Enter", Press("Enter", "NumpadEnter", false, false, true), true},
        {"Shift+Alt+Enter", Press("Enter", "Enter", true, false, true), true},
        {"Enter", Press("Enter", "Enter"), false},
        {"Ctrl+Enter", Press("Enter", "Enter", false, true), false},
        {"AltGr+Enter (Ctrl+Alt)", Press("Enter", "Enter", false, true, true), false},
        {"Meta+Alt+Enter", Press("Enter", "Enter", false, false, true, true), false},
        {"Ctrl+F11", Press("F11", "F11", false, true), false},
        {"Alt+F11", Press("F11", "F11", false, false, true), false},
        {"F10", Press("F10", "F10"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::web::IsFullscreenKey(c.press), c.fullscreen) << c.what;
}

}  // namespace
