/*
 * Checks the tables that turn SDL keys and typed text into the bytes a PC program reads from its
 * keyboard. Keys that type a character give no bytes in KeyBytes, because their character arrives
 * separately as text and goes through TextBytes. Two further checks pick out the keypad keys that
 * may type a digit and the key press that switches full screen.
 */
#include "platform/sdl/key_map.h"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using pc::sdl::IsFullscreenToggle;
using pc::sdl::KeyBytes;
using pc::sdl::TextBytes;

// Keys without a character send a zero and then a scan code. The braces matter: with parentheses
// the zero would be taken as a length and the string would be empty.
std::string Ext(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }
// Here the parentheses matter: braces would make a string of two characters, the first with the
// value 1.
std::string Byte(int byte) { return std::string(1, static_cast<char>(byte)); }

struct KeyCase {
    const char* what;
    SDL_Keycode key;
    // Held as an int for the SDL modifier constants and cast to 16 bits at the call.
    int mod;
    std::string bytes;
};

TEST(KeyMap, KeysBecomeTheBytesOfThePcKeyboard) {
    // Function keys run in blocks of ten: F5 is 59 + 4 = 63, Shift starts again at 84, Ctrl+F10 is
    // 103 and Alt+F5 is 108. NumLock changes nothing here: keypad 8 is Up with it or without it,
    // and whether a digit was meant is settled elsewhere.
    const KeyCase cases[] = {
        {"Enter", SDLK_RETURN, KMOD_NONE, Byte(13)},
        {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, Byte(13)},
        {"Esc", SDLK_ESCAPE, KMOD_NONE, Byte(27)},
        {"Backspace", SDLK_BACKSPACE, KMOD_NONE, Byte(8)},
        {"Tab", SDLK_TAB, KMOD_NONE, Byte(9)},
        {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, Ext(15)},
        {"F1", SDLK_F1, KMOD_NONE, Ext(59)},
        {"F5", SDLK_F5, KMOD_NONE, Ext(63)},
        {"F10", SDLK_F10, KMOD_NUM, Ext(68)},
        {"Shift+F1", SDLK_F1, KMOD_RSHIFT, Ext(84)},
        {"Ctrl+F10", SDLK_F10, KMOD_LCTRL, Ext(103)},
        {"Alt+F5", SDLK_F5, KMOD_LALT, Ext(108)},
        {"F11 has no code", SDLK_F11, KMOD_NONE, ""},
        {"Home", SDLK_HOME, KMOD_NONE, Ext(71)},
        {"Up", SDLK_UP, KMOD_NONE, Ext(72)},
        {"PgUp", SDLK_PAGEUP, KMOD_NONE, Ext(73)},
        {"Left", SDLK_LEFT, KMOD_NONE, Ext(75)},
        {"Right", SDLK_RIGHT, KMOD_NONE, Ext(77)},
        {"End", SDLK_END, KMOD_NONE, Ext(79)},
        {"Down", SDLK_DOWN, KMOD_NONE, Ext(80)},
        {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, Ext(81)},
        {"Ins", SDLK_INSERT, KMOD_NONE, Ext(82)},
        {"Del", SDLK_DELETE, KMOD_NONE, Ext(83)},
        {"Shift+Home is Home", SDLK_HOME, KMOD_LSHIFT, Ext(71)},
        {"grey Home ignores NumLock", SDLK_HOME, KMOD_NUM, Ext(71)},
        {"Ctrl+Home", SDLK_HOME, KMOD_LCTRL, Ext(119)},
        {"Ctrl+End", SDLK_END, KMOD_RCTRL, Ext(117)},
        {"Ctrl+PgUp", SDLK_PAGEUP, KMOD_LCTRL, Ext(132)},
        {"Ctrl+PgDn", SDLK_PAGEDOWN, KMOD_LCTRL, Ext(118)},
        {"Ctrl+Up has no code", SDLK_UP, KMOD_LCTRL, ""},
        {"Alt+Home has no code", SDLK_HOME, KMOD_LALT, ""},
        {"keypad 7", SDLK_KP_7, KMOD_NONE, Ext(71)},
        {"keypad 8", SDLK_KP_8, KMOD_NUM, Ext(72)},
        {"keypad 3", SDLK_KP_3, KMOD_NONE, Ext(81)},
        {"keypad 0", SDLK_KP_0, KMOD_NONE, Ext(82)},
        {"keypad .", SDLK_KP_PERIOD, KMOD_NONE, Ext(83)},
        {"keypad 5", SDLK_KP_5, KMOD_NONE, ""},
        {"Ctrl+keypad 9", SDLK_KP_9, KMOD_LCTRL, Ext(132)},
        {"keypad +", SDLK_KP_PLUS, KMOD_NONE, ""},
        {"letters type", SDLK_a, KMOD_NONE, ""},
        {"digits type", SDLK_1, KMOD_NONE, ""},
        {"space types", SDLK_SPACE, KMOD_NONE, ""},
        {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyBytes(c.key, static_cast<std::uint16_t>(c.mod)), c.bytes) << c.what;
    }
}

TEST(KeyMap, KeypadDigitKeysMayTypeInstead) {
    // The keypad point belongs with the digits, since it shares its key with Del. Keypad Enter and
    // + do not, nor do the digits and Home outside the keypad.
    for (const SDL_Keycode key : {SDLK_KP_0, SDLK_KP_1, SDLK_KP_5, SDLK_KP_9, SDLK_KP_PERIOD})
        EXPECT_TRUE(pc::sdl::IsKeypadDigit(key)) << key;
    for (const SDL_Keycode key : {SDLK_KP_ENTER, SDLK_KP_PLUS, SDLK_0, SDLK_HOME, SDLK_PERIOD})
        EXPECT_FALSE(pc::sdl::IsKeypadDigit(key)) << key;
}

TEST(KeyMap, AltEnterTogglesFullScreenOnly) {
    EXPECT_TRUE(IsFullscreenToggle(SDLK_RETURN, KMOD_LALT));
    // NumLock is on for many users, so the check must look for Alt among the modifiers and not
    // compare them as a whole.
    EXPECT_TRUE(IsFullscreenToggle(SDLK_KP_ENTER, KMOD_RALT | KMOD_NUM));
    EXPECT_FALSE(IsFullscreenToggle(SDLK_RETURN, KMOD_NONE));
    EXPECT_FALSE(IsFullscreenToggle(SDLK_RETURN, KMOD_LCTRL));
    EXPECT_FALSE(IsFullscreenToggle(SDLK_F1, KMOD_LALT));
}

TEST(TextInput, CharactersBecomeCodePage437) {
    // A character without a byte must go as a whole: the middle byte of € is 0x82, which by itself
    // would be é in the code page. A sequence cut short must not take the next character with it,
    // so the A after a lone 0xC3 stays. Some literals are split in two because a hex escape would
    // otherwise swallow the following A or b as another digit.
    const struct {
        const char* utf8;
        std::string bytes;
    } cases[] = {
        {"A", "A"},
        {"anna 7", "anna 7"},
        {"\xC3\xA9", "\x82"},      // é
        {"\xC3\x9C", "\x9A"},      // Ü
        {"\xC2\xBD", "\xAB"},      // ½
        {"\xE2\x96\x91", "\xB0"},  // ░
        {"\xCE\xB1", "\xE0"},      // α
        {"a\xE2\x82\xAC"
         "b",
         "ab"},                      // € has no byte: dropped
        {"\xF0\x9F\x98\x80!", "!"},  // an emoji: dropped
        {"\t\r", ""},                // control characters: dropped
        {"x\xA9y", "xy"},            // a stray continuation byte
        {"\xC3", ""},                // cut off at the end
        {"\xC3"
         "A",
         "A"},  // cut off before the next character
    };
    for (const auto& c : cases) EXPECT_EQ(TextBytes(c.utf8), c.bytes) << c.utf8;
}

}  // namespace
