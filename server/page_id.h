// The page a lock or save request comes from: the editor's lock belongs to
// one page of a session, which names itself with "?page=" and 32 hex digits
// of its own (lower case), made at random as it starts. A request without
// a query is the session's one unnamed page; any other query is refused.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace server {

constexpr std::size_t kPageIdLength = 32;

// The page a request target (path and query, as sent) names: its id, empty
// for a target without a query, none for any other query.
std::optional<std::string> PageIdOf(std::string_view target);

}  // namespace server
