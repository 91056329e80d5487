// The checks a request body passes before anything reaches the classroom
// folder: Progress lines and rosters. Pure functions, so they can be fuzzed.
#pragma once

#include <cstddef>
#include <string_view>

namespace server {

// A Progress post holds at most 4 KB of whole lines.
constexpr std::size_t kMaxProgressBody = 4096;
// The programs read text lines of at most 255 characters; a longer one
// cannot be a line of the log.
constexpr std::size_t kMaxLogLine = 255;

enum class BodyCheck { kOk, kMalformed, kTooLarge };

// One or more whole lines, each ending in CR LF, with no control bytes but
// that line end (bytes 0x80-0xFF are code page 437 letters and allowed); an
// empty line is a whole line.
BodyCheck CheckProgressBody(std::string_view body);

// A whole roster: n records of 117 bytes, 1 <= n <= 200.
bool IsRosterBody(std::size_t size);
// The largest body a roster can have.
std::size_t MaxRosterBody();

// The length of the part of a log that ends in a line end (LF): what stays
// when a cut-off last line is taken away.
std::size_t WholeLinesLength(std::string_view content);

}  // namespace server
