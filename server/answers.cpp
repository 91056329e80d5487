/*
 * Builds small complete responses that a handler sends as they are or first gives a further
 * header, such as Retry-After on a 503.
 */
#include "server/answers.h"

namespace server {

Response StatusAnswer(int status, std::string_view text) {
    Response r;
    r.status = status;
    // HTTP allows no body with 204 or 304, so both leave before a type or text is set.
    if (status == 204 || status == 304) return r;
    r.Set("Content-Type", "text/plain; charset=utf-8");
    // 404 without text gives "404" and a line end; with text, a blank parts the two.
    r.body = std::to_string(status);
    if (!text.empty()) r.body += " " + std::string(text);
    r.body += "\n";
    return r;
}

Response JsonAnswer(int status, std::string body) {
    Response r;
    r.status = status;
    r.Set("Content-Type", "application/json");
    r.body = std::move(body);
    return r;
}

Response NoContent() {
    Response r;
    r.status = 204;
    return r;
}

Response LoginFirst(bool page) {
    if (!page) return StatusAnswer(401, "log in first");
    Response r;
    r.status = 401;
    r.Set("Content-Type", "text/html; charset=utf-8");
    r.body = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Numbo progress report</title>"
             "</head>\n<body><p>The report is for the teacher: log in on the <a href=\"setup.html\">setup page</a> "
             "first, then open the report again.</p></body></html>\n";
    return r;
}

}  // namespace server
