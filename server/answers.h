// The short answers every route gives: a status with a line of text, JSON,
// no content, and the teacher's "log in first".
#pragma once

#include <string>
#include <string_view>

#include "server/http_types.h"

namespace server {

// A short plain-text answer for a status.
Response StatusAnswer(int status, std::string_view text = {});
Response JsonAnswer(int status, std::string body);
Response NoContent();
// 401 for a teacher's route without a live session: as a short page for a
// route a browser opens as a page (the report), else as text.
Response LoginFirst(bool page);

}  // namespace server
