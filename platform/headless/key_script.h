// Key scripts of the headless runner: one command a line.
//   type TEXT | key NAME... | wait MS | snap NAME | ahead type TEXT | ahead key NAME...
//   | close (a request to close the window, as a click on its close button)
// Blank lines and lines starting with # are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc::headless {

struct ScriptCommand {
    enum class Kind { Press, Wait, Snap, Close };
    Kind kind = Kind::Press;
    bool ahead = false;               // Press only: goes into the buffer at once
    std::vector<std::uint8_t> bytes;  // Press: one key (1 byte, or 0 + scan code)
    int waitMs = 0;                   // Wait
    std::string name;                 // Snap
    int line = 0;                     // source line, for messages
};

struct ScriptError {
    std::string file;
    int line;
    std::string reason;
    std::string Message() const;  // "FILE:LINE: REASON"
};

// One ScriptCommand per press (a `type` line gives one per character, a `key`
// line one per name). Throws ScriptError.
std::vector<ScriptCommand> ParseKeyScript(std::string_view text, std::string_view fileName);

}  // namespace pc::headless
