/*
 * Builds the class list as one HTML string, with a fixed head and either a notice or one list item
 * per class. Each name goes two ways: through PathSegment and then EscapeHtml for the links, and
 * through EscapeHtml alone for the visible text.
 */
#include "server/class_list_page.h"

#include <string_view>

#include "report/html_text.h"

namespace server {

namespace {

// A path segment with everything but unreserved characters percent-encoded:
// no '/', '.', ':' or '?' survives to change where a link leads.
std::string PathSegment(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Made unsigned because a plain char may be negative from 0x80 up, and b >> 4 would then
        // index outside kHex.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '_') {
            out += c;
        } else {
            out += '%';
            // High half first, then low: '/' is 0x2F and becomes "%2F", and a two-byte UTF-8
            // letter becomes two such groups.
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

}  // namespace

std::string ClassListPage(const std::vector<std::string>& classes) {
    std::string page =
        "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Numbo</title>\n"
        "<link rel=\"icon\" href=\"numbo.png\">\n<link rel=\"stylesheet\" href=\"numbo.css\">\n</head>\n<body>\n"
        "<main class=\"start\">\n<h1><img src=\"numbo.png\" width=\"64\" height=\"64\" alt=\"\"> Numbo</h1>\n";
    if (classes.empty()) {
        page += "<p>This server has no classes yet.</p>\n";
    } else {
        page += "<p>Choose your class.</p>\n<ul>\n";
        for (const std::string& name : classes) {
            // The slash is added after encoding, so it stays a separator, while a slash inside the
            // name becomes "%2F".
            const std::string link = report::EscapeHtml(PathSegment(name)) + "/";
            const std::string shown = report::EscapeHtml(name);
            page += "<li><a href=\"" + link + "\">" + shown + "</a> &mdash; <a href=\"" + link +
                    "drill.html\">Numbo Drill</a> for pupils, <a href=\"" + link +
                    "setup.html\">Numbo Setup</a> for the teacher.</li>\n";
        }
        page += "</ul>\n";
    }
    page += "</main>\n</body>\n</html>\n";
    return page;
}

}  // namespace server
