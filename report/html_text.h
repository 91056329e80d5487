// Text made safe for HTML.
#pragma once

#include <string>
#include <string_view>

namespace report {

// Escapes & < > " ' so the text can stand in element content and in quoted
// attribute values. Expects UTF-8.
std::string EscapeHtml(std::string_view text);

}  // namespace report
