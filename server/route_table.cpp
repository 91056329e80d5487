/*
 * Turns a path into a route, and a route's methods into a yes, a no or a 405. RouteOf walks the
 * class table from the top and falls back on the page route, so every path gets an entry;
 * SchoolRouteOf knows a few exact paths and gives null for the rest. Both hand out references into
 * constant tables, which stay valid for the program's life and need no lock.
 */
#include "server/route_table.h"

#include <algorithm>

#include "server/answer_lines.h"
#include "server/answers.h"
#include "server/body_checks.h"
#include "server/handlers.h"
#include "server/password.h"

namespace server {

namespace {

namespace http = boost::beast::http;

// The order within a list shows in the answer: MethodNotAllowed writes Allow from first to last.
// The routes keep spans of these arrays, not copies.
constexpr http::verb kReads[] = {http::verb::get, http::verb::head};
constexpr http::verb kPosts[] = {http::verb::post};
constexpr http::verb kPuts[] = {http::verb::put};
constexpr http::verb kGets[] = {http::verb::get};
constexpr http::verb kTakeOrGiveUp[] = {http::verb::post, http::verb::delete_};

// A route holds its limit as a function pointer, so the plain constants are wrapped to fit beside
// RosterLimit, which calls for its value.
constexpr std::size_t ProgressLimit() { return kMaxProgressBody; }
constexpr std::size_t AnswersLimit() { return kMaxAnswersBody; }
constexpr std::size_t PasswordLimit() { return kMaxPasswordBytes; }
std::size_t RosterLimit() { return MaxRosterBody(); }

// Looked up in order.
constexpr Route kRoutes[] = {
    {"/api/hello", false, kReads, Who::kAnyone, nullptr, 413, nullptr, HandleHello},
    {kFilePrefix, true, kReads, Who::kAnyoneAsTeacher, nullptr, 413, nullptr, HandleFile},
    {"/api/progress", false, kPosts, Who::kAnyone, ProgressLimit, 413, AdmitAppend, HandleProgress},
    {"/api/answers", false, kPosts, Who::kAnyone, AnswersLimit, 413, AdmitAnswers, HandleAnswers},
    {"/api/login", false, kPosts, Who::kAnyone, PasswordLimit, 413, AdmitLogin, HandleLogin},
    {"/api/logout", false, kPosts, Who::kAnyoneAsTeacher, nullptr, 413, nullptr, HandleLogout},
    {"/api/lock", false, kTakeOrGiveUp, Who::kTeacher, nullptr, 413, nullptr, HandleLock},
    // A roster of the wrong size is a malformed one.
    {"/api/roster", false, kPuts, Who::kTeacher, RosterLimit, 400, nullptr, HandleRoster},
    {"/api/live", false, kGets, Who::kTeacher, nullptr, 413, nullptr, HandleLive},
    {"/api", false, {}, Who::kAnyone, nullptr, 413, nullptr, nullptr},
    {"/api/", true, {}, Who::kAnyone, nullptr, 413, nullptr, nullptr},
    {"/report", false, kReads, Who::kTeacherPage, nullptr, 413, nullptr, HandleReport},
    {"/report.csv", false, kReads, Who::kTeacher, nullptr, 413, nullptr, HandleReportCsv},
    {"/facts.csv", false, kReads, Who::kTeacher, nullptr, 413, nullptr, HandleFactsCsv},
};
constexpr Route kPageRoute = {"/", true, kReads, Who::kAnyone, nullptr, 413, nullptr, HandlePage};

constexpr SchoolRoute kSchoolRoutes[] = {
    {"/", kReads, ClassListAnswer},
    {"/numbo.css", kReads, SchoolFileAnswer},
    {"/numbo.png", kReads, SchoolFileAnswer},
};

}  // namespace

// The first match wins, so the exact entries must stand above the "/api/" prefix: "/api/login"
// stops at its own row, while "/api/nope" runs on to the prefix row, which takes no method.
// "/report.csv" passes by "/report", since that entry is exact.
const Route& RouteOf(std::string_view path) {
    for (const Route& entry : kRoutes) {
        if (entry.prefix ? path.substr(0, entry.path.size()) == entry.path : path == entry.path) return entry;
    }
    return kPageRoute;
}

const SchoolRoute* SchoolRouteOf(std::string_view path) {
    for (const SchoolRoute& entry : kSchoolRoutes) {
        if (path == entry.path) return &entry;
    }
    return nullptr;
}

bool MethodAllowed(std::span<const http::verb> methods, http::verb method) {
    return std::find(methods.begin(), methods.end(), method) != methods.end();
}

// With kReads, Allow comes out as "GET, HEAD".
Response MethodNotAllowed(std::span<const http::verb> methods) {
    std::string allow;
    for (const http::verb verb : methods) {
        if (!allow.empty()) allow += ", ";
        allow += std::string(http::to_string(verb));
    }
    Response r = StatusAnswer(405);
    r.Set("Allow", allow);
    return r;
}

}  // namespace server
