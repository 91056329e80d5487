#include "server/request_target.h"

namespace server {

namespace {

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

int HexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// Bytes that a normalisation decodes where they stand encoded: the
// unreserved characters, and the separators a proxy may decode before it
// routes.
bool DecodedByNormalising(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/' || c == '\\';
}

}  // namespace

bool IsNormalTarget(std::string_view target) {
    const std::string_view path = target.substr(0, target.find('?'));
    if (path.empty() || path.front() != '/') return true;
    std::size_t start = 1;  // of the current segment
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string_view segment = path.substr(start, i - start);
            if (segment == "." || segment == "..") return false;
            // An empty segment is allowed only as the path's end ("/4a/").
            if (segment.empty() && i != path.size()) return false;
            start = i + 1;
            continue;
        }
        if (path[i] != '%') continue;
        if (i + 2 >= path.size() || !IsUpperHex(path[i + 1]) || !IsUpperHex(path[i + 2])) return false;
        const auto byte = static_cast<unsigned char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
        if (DecodedByNormalising(byte)) return false;
        i += 2;
    }
    return true;
}

}  // namespace server
