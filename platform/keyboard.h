// The keyboard buffer. Keys are bytes: an ordinary key is its character
// (code page 437), an extended key is a 0 byte followed by its scan code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc::kbd {

// Scan codes of the extended keys.
constexpr std::uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66, kF9 = 67,
                       kF10 = 68;
constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81,
                       kIns = 82, kDel = 83;
constexpr std::uint8_t kCtrlEnd = 117, kCtrlPgDn = 118, kCtrlHome = 119, kCtrlPgUp = 132;
constexpr std::uint8_t kEnter = 13, kEsc = 27, kBackspace = 8, kTab = 9;

// A look at the keyboard: true when a key is waiting.
bool KeyPressed();
// A look at the keyboard: reads one byte, waiting (in the backend, never
// spinning) until one is there.
std::uint8_t ReadKey();
// Throws away every waiting byte. Not a look.
void DiscardKeys();

// For backends: put one byte / one extended key into the buffer.
void Push(std::uint8_t byte);
void PushExtended(std::uint8_t scanCode);
bool BufferEmpty();
// For hosts: one key press's bytes (a character, or 0 and a scan code), or
// none of them when the buffer cannot take them all: it holds 32 bytes, about
// what the BIOS buffer holds. False when the key was dropped.
constexpr std::size_t kBufferBytes = 32;
bool PushKey(std::string_view bytes);
void Clear();  // power-on state

}  // namespace pc::kbd
