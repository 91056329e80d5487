// The files numbo-report reads and writes.
#pragma once

#include <string>

namespace report {

// The whole file; throws std::runtime_error with a message fit for the user.
std::string ReadWholeFile(const std::string& path);

// Writes through a temporary file beside `path` ("PATH.new"), flushed to
// the disk and renamed over `path`, so a report open in a browser is never
// seen half written. Throws std::runtime_error.
void ReplaceFile(const std::string& path, const std::string& bytes);

}  // namespace report
