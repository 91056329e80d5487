#include "platform/keyboard.h"

#include <deque>

#include "platform/backend.h"

namespace pc::kbd {

namespace {
std::deque<std::uint8_t> buffer;
}

bool KeyPressed() {
    Host().OnLook(false);
    return !buffer.empty();
}

std::uint8_t ReadKey() {
    // The backend returns from a blocking look only with a key in the buffer
    // (or ends the program), so this loop does not spin.
    do {
        Host().OnLook(true);
    } while (buffer.empty());
    const std::uint8_t byte = buffer.front();
    buffer.pop_front();
    return byte;
}

void DiscardKeys() { buffer.clear(); }

void Push(std::uint8_t byte) { buffer.push_back(byte); }

void PushExtended(std::uint8_t scanCode) {
    buffer.push_back(0);
    buffer.push_back(scanCode);
}

bool BufferEmpty() { return buffer.empty(); }

bool PushKey(std::string_view bytes) {
    if (bytes.empty() || buffer.size() + bytes.size() > kBufferBytes) return false;
    for (const char byte : bytes) buffer.push_back(static_cast<std::uint8_t>(byte));
    return true;
}

void Clear() { buffer.clear(); }

}  // namespace pc::kbd
