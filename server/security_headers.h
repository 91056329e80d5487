// The headers every answer carries: a Content-Security-Policy that lets the
// pages run only the server's own scripts and WebAssembly, no sniffing of
// content types, and no caching of the classroom's data.
#pragma once

#include <string>
#include <string_view>

#include "server/http_types.h"

namespace server {

inline constexpr char kPagesPolicy[] =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data: blob:; "
    "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

// The report page has no scripts at all; its one style sheet is inline, so
// the policy allows exactly that sheet by its hash and nothing else.
std::string ReportPolicy();

// Adds the headers for an answer to a request for `path` (empty when the
// request could not be read).
void AddSecurityHeaders(std::string_view path, Response& response);

}  // namespace server
