/*
 * Tells three kinds of request target apart by their query: none, one well-formed page id, or
 * anything else.
 */
#include "server/page_id.h"

namespace server {

std::optional<std::string> PageIdOf(std::string_view target) {
    const std::size_t mark = target.find('?');
    if (mark == std::string_view::npos) return std::string();
    const std::string_view query = target.substr(mark + 1);
    constexpr std::string_view kKey = "page=";
    // The length must be exactly 5 + 32 = 37, so an empty query or a further parameter is refused.
    if (query.size() != kKey.size() + kPageIdLength || query.substr(0, kKey.size()) != kKey) return std::nullopt;
    const std::string_view id = query.substr(kKey.size());
    for (const char c : id) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    }
    return std::string(id);
}

}  // namespace server
