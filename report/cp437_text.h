// Pupil names and log lines are code page 437 bytes; the report is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace report {

std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace report
