#include "server/routes.h"

#include <sodium.h>

#include <boost/asio/post.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <span>

#include "folder/names.h"
#include "profile/roster_file.h"
#include "server/body_checks.h"
#include "server/class_list_page.h"
#include "server/class_manifest.h"
#include "server/classroom_files.h"
#include "server/page_id.h"
#include "server/password.h"
#include "server/report_answers.h"
#include "server/request_target.h"
#include "server/school.h"

namespace server {

namespace {

namespace http = boost::beast::http;

enum class Route {
    kHello, kFile, kProgress, kLogin, kLogout, kLock, kRoster, kReport, kReportCsv, kPage, kUnknownApi
};

constexpr std::string_view kFilePrefix = "/api/file/";
// A classroom file served through /api/file/ is small.
constexpr std::size_t kMaxServedFile = 1u << 20;

constexpr http::verb kReads[] = {http::verb::get, http::verb::head};
constexpr http::verb kPosts[] = {http::verb::post};
constexpr http::verb kPuts[] = {http::verb::put};
constexpr http::verb kTakeOrGiveUp[] = {http::verb::post, http::verb::delete_};

struct RouteEntry {
    std::string_view path;
    bool prefix;  // the path starts with `path`
    Route route;
    std::span<const http::verb> verbs;  // the methods it answers, in the order Allow lists them
    bool teacherOnly;
};

// Looked up in order; a path that no entry names is a page.
constexpr RouteEntry kRoutes[] = {
    {"/api/hello", false, Route::kHello, kReads, false},
    {kFilePrefix, true, Route::kFile, kReads, false},
    {"/api/progress", false, Route::kProgress, kPosts, false},
    {"/api/login", false, Route::kLogin, kPosts, false},
    {"/api/logout", false, Route::kLogout, kPosts, false},
    {"/api/lock", false, Route::kLock, kTakeOrGiveUp, true},
    {"/api/roster", false, Route::kRoster, kPuts, true},
    {"/api", false, Route::kUnknownApi, kReads, false},
    {"/api/", true, Route::kUnknownApi, kReads, false},
    {"/report", false, Route::kReport, kReads, true},
    {"/report.csv", false, Route::kReportCsv, kReads, true},
};
constexpr RouteEntry kPageRoute = {"/", true, Route::kPage, kReads, false};

const RouteEntry& RouteOf(std::string_view path) {
    for (const RouteEntry& entry : kRoutes) {
        if (entry.prefix ? path.substr(0, entry.path.size()) == entry.path : path == entry.path) return entry;
    }
    return kPageRoute;
}

bool MethodAllowed(const RouteEntry& entry, http::verb method) {
    return std::find(entry.verbs.begin(), entry.verbs.end(), method) != entry.verbs.end();
}

std::string AllowHeader(const RouteEntry& entry) {
    std::string allow;
    for (const http::verb verb : entry.verbs) {
        if (!allow.empty()) allow += ", ";
        allow += std::string(http::to_string(verb));
    }
    return allow;
}

// 405 for a method the entry does not take, naming those it does.
Response MethodNotAllowed(const RouteEntry& entry) {
    Response r = StatusAnswer(405);
    r.Set("Allow", AllowHeader(entry));
    return r;
}

bool ChangesSomething(http::verb method) {
    return method == http::verb::post || method == http::verb::put || method == http::verb::delete_;
}

// A request that changes something must come from the server's own pages:
// a browser names the page's origin, which must be this server.
bool FromOwnOrigin(const RequestHead& head) {
    if (!head.hasOrigin) return true;
    if (head.host.empty()) return false;
    return SameOrigin(head.origin, head.host, head.https);
}

// With room.mutex held.
std::optional<std::uint64_t> SessionOf(Classroom& room, const RequestHead& head) {
    for (const std::string_view token : CookieValues(head.cookie, kSessionCookie)) {
        if (const auto id = FindSession(room.sessions, token, Clock::now())) return id;
    }
    return std::nullopt;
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

Response LoginFirst(Route route) {
    if (route == Route::kReport) {
        Response r;
        r.status = 401;
        r.Set("Content-Type", "text/html; charset=utf-8");
        r.body =
            "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Numbo progress report</title>"
            "</head>\n<body><p>The report is for the teacher: log in on the <a href=\"setup.html\">setup page</a> "
            "first, then open the report again.</p></body></html>\n";
        return r;
    }
    return StatusAnswer(401, "log in first");
}

Response PageAnswer(const App& app, const RequestHead& head) {
    const WebFile* file = FindWebFile(app.web, head.Path());
    return file == nullptr ? StatusAnswer(404) : WebFileAnswer(*file, head);
}

// A school's class installs as an app of its own (server/class_manifest.h).
Response ClassManifestAnswer(std::string_view name) {
    Response r;
    r.Set("Content-Type", "application/manifest+json");
    r.body = ClassManifest(name);
    return r;
}

// On the file pool.
Response FolderFileAnswer(int folder, std::string_view name) {
    FolderFile file = ReadFolderFile(folder, name, kMaxServedFile);
    switch (file.state) {
        case FolderFile::State::kMissing: return StatusAnswer(404);
        case FolderFile::State::kTooLarge: return StatusAnswer(500, std::string(name) + " is too large");
        case FolderFile::State::kFailed: return StatusAnswer(500, std::string(name) + " cannot be read");
        case FolderFile::State::kOk: break;
    }
    Response r;
    r.Set("Content-Type", "application/octet-stream");
    r.Set("ETag", ContentTag(file.bytes));
    r.body = std::move(file.bytes);
    return r;
}

Response AppendAnswer(AppendOutcome outcome) {
    switch (outcome) {
        case AppendOutcome::kWritten: return NoContent();
        case AppendOutcome::kBusy: {
            Response r = StatusAnswer(503, "Progress is locked by another program; send the lines again");
            r.Set("Retry-After", "2");
            return r;
        }
        case AppendOutcome::kFailed: break;
    }
    return StatusAnswer(500, "Progress cannot be written");
}

Response OverBudget(const BudgetAnswer& budget) {
    Response r = StatusAnswer(429, "this client has appended its share for now; send the lines again later");
    r.Set("Retry-After", std::to_string(budget.retryAfterSeconds));
    return r;
}

void HandleProgress(Classroom& room, const RequestHead& head, std::string body, const Reply& reply) {
    switch (CheckProgressBody(body)) {
        case BodyCheck::kTooLarge: return reply(StatusAnswer(413));
        case BodyCheck::kMalformed: return reply(StatusAnswer(400, "not whole lines of the log"));
        case BodyCheck::kOk: break;
    }
    // The declared length was checked at admission; a chunked body, and other
    // posts of the client meanwhile, are known only now.
    const std::uint64_t size = body.size();
    BudgetAnswer budget;
    {
        const std::lock_guard<std::mutex> guard(room.mutex);
        budget = TakeAppend(room.appends, head.client, size, Clock::now());
    }
    if (!budget.fits) return reply(OverBudget(budget));
    Classroom* shared = &room;
    room.writer->Submit(std::move(body), [shared, reply, client = head.client, size](AppendOutcome outcome) {
        // Lines that were not written will be sent again: they do not count.
        if (outcome != AppendOutcome::kWritten) {
            const std::lock_guard<std::mutex> guard(shared->mutex);
            RefundAppend(shared->appends, client, size, Clock::now());
        }
        reply(AppendAnswer(outcome));
    });
}

Response NoPasswordAnswer(const Classroom& room, StoredPassword::State state, const std::string& problem) {
    if (state == StoredPassword::State::kUnusable) {
        return StatusAnswer(503, "the teacher's password file is refused: " + problem);
    }
    if (!room.name.empty()) {
        return StatusAnswer(503, "no teacher password is set for this class on the server (numbo-server --school "
                                 "DIR --class " + room.name + " --set-password)");
    }
    return StatusAnswer(503, "no teacher password is set on the server (numbo-server --set-password)");
}

void HandleLogin(App& app, Classroom& room, const RequestHead& head, std::string body, const Reply& reply) {
    const std::string key = head.client;
    {
        const std::lock_guard<std::mutex> guard(room.mutex);
        LoginStarted(room.logins, key, Clock::now());
    }
    auto password = std::make_shared<std::string>(std::move(body));
    Classroom* shared = &room;
    const bool secure = head.https;
    boost::asio::post(app.pools->logins, [shared, key, password, secure, reply] {
        const StoredPassword stored = ReadPasswordFile(shared->passwordFile);
        const bool right = stored.state == StoredPassword::State::kOk && VerifyPassword(stored.hash, *password);
        sodium_memzero(password->data(), password->size());
        if (stored.state == StoredPassword::State::kUnusable) {
            std::fprintf(stderr, "numbo-server: the password file is refused: %s\n", stored.problem.c_str());
        }
        const bool noPassword = stored.state != StoredPassword::State::kOk;
        std::string token;
        {
            const std::lock_guard<std::mutex> guard(shared->mutex);
            LoginEnded(shared->logins, key, !right && !noPassword);
            if (right) token = StartSession(shared->sessions, Clock::now());
        }
        if (noPassword) return reply(NoPasswordAnswer(*shared, stored.state, stored.problem));
        if (!right) return reply(StatusAnswer(401, "wrong password"));
        Response r = NoContent();
        r.Set("Set-Cookie", SessionCookie(token, secure, CookiePath(*shared)));
        reply(std::move(r));
    });
}

void HandleReport(App& app, const Classroom& room, bool csv, const Reply& reply) {
    Pools* pools = app.pools;
    const int folder = room.folder;
    boost::asio::post(pools->reports, [pools, folder, csv, reply, shown = room.shown] {
        try {
            reply(ReportAnswer(folder, csv, *pools));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "numbo-server: the report of %s/Progress failed: %s\n", shown.c_str(), e.what());
            reply(StatusAnswer(500, "the report failed"));
        }
    });
}

void HandleFile(App& app, Classroom& room, const RequestHead& head, const Reply& reply) {
    const std::string_view requested = head.Path().substr(kFilePrefix.size());
    std::string_view name = ServedFolderName(requested);
    // The list before the last save or import, for the teacher's Export (to
    // undo a mistaken import); to anybody else it is not there.
    if (name.empty() && folder::SameIgnoringCase(requested, profile::kBackupFileName)) {
        const std::lock_guard<std::mutex> guard(room.mutex);
        if (SessionOf(room, head)) name = profile::kBackupFileName;
    }
    if (name.empty()) return reply(StatusAnswer(404));
    const int folder = room.folder;
    boost::asio::post(app.pools->files, [folder, name, reply] { reply(FolderFileAnswer(folder, name)); });
}

void HandleRoster(App& app, Classroom& room, const RequestHead& head, LockHolder page, std::string body,
                  const Reply& reply) {
    if (!IsRosterBody(body.size())) return reply(StatusAnswer(400, "not a roster of 1 to 200 records of 117 bytes"));
    auto records = std::make_shared<std::string>(std::move(body));
    EditorLock* lock = &room.lock;
    const int folder = room.folder;
    SaveCondition condition{head.ifMatch, head.ifNoneMatch};
    boost::asio::post(app.pools->saves, [records, reply, lock, page = std::move(page), folder,
                                         condition = std::move(condition), shown = room.shown] {
        // The lock is checked here, as the save begins, not when the request
        // came: the page may have given it up (and a desktop editor or
        // another page taken it) while the save waited its turn. A save
        // counts as a sign of life of the editor, as a renewal does. The
        // list it replaces is checked in the same step (If-Match).
        SaveOutcome saved = SaveOutcome::kFailed;
        const bool held = SaveUnderLock(*lock, page, Clock::now(),
                                        [&] { saved = SaveRosterFile(folder, *records, condition, shown); });
        if (!held) return reply(StatusAnswer(409, "this page does not hold the editor's lock"));
        if (saved == SaveOutcome::kChanged) {
            return reply(StatusAnswer(412, "the student list was changed since this page read it"));
        }
        if (saved == SaveOutcome::kFailed) return reply(StatusAnswer(500, "the roster could not be saved"));
        Response r = NoContent();
        r.Set("ETag", ContentTag(*records));
        reply(std::move(r));
    });
}

// The school's own files besides the list of classes: the start page's
// style sheet and icon, which the list uses.
bool IsSchoolAsset(std::string_view path) { return path == "/numbo.css" || path == "/numbo.png"; }

// Finds the class a school's request is for and takes its address off the
// target: "/4a/drill.html" is "/drill.html" of class 4a. The first segment
// is compared as sent, never decoded, so no spelling but the class's own
// name reaches it. The list of classes and its files are the school's own
// (admission.room stays null); anything else is refused.
std::optional<Response> PlaceInSchool(App& app, RequestHead& head, Admission& admission) {
    const std::string_view path = head.Path();
    if (path == "/" || IsSchoolAsset(path)) {
        if (!MethodAllowed(kPageRoute, head.method)) return MethodNotAllowed(kPageRoute);
        return std::nullopt;
    }
    if (path.size() < 2 || path.front() != '/') return StatusAnswer(404);
    const std::size_t end = path.find('/', 1);
    const std::string name(path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
    if (!IsClassName(name)) return StatusAnswer(404);
    admission.room = FindClass(*app.school, name, app.pools->appends.get_executor());
    if (admission.room == nullptr) return StatusAnswer(404);
    if (end == std::string_view::npos) {
        // "/4a": the class's start page is "/4a/", where its pages' relative
        // addresses lead into the class.
        Response r = StatusAnswer(301);
        r.Set("Location", "/" + name + "/" + head.target.substr(path.size()));
        return r;
    }
    head.target.erase(0, 1 + name.size());
    return std::nullopt;
}

// The school's own pages: the list of classes, and the files it uses.
Response SchoolAnswer(const App& app, const RequestHead& head) {
    if (head.Path() != "/") return PageAnswer(app, head);
    Response r;
    r.Set("Content-Type", "text/html; charset=utf-8");
    r.body = ClassListPage(ListClasses(app.school->folder));
    return r;
}

}  // namespace

Response StatusAnswer(int status, std::string_view text) {
    Response r;
    r.status = status;
    if (status == 204 || status == 304) return r;
    r.Set("Content-Type", "text/plain; charset=utf-8");
    r.body = std::to_string(status);
    if (!text.empty()) r.body += " " + std::string(text);
    r.body += "\n";
    return r;
}

Admission Admit(App& app, RequestHead& head) {
    Admission admission;
    auto refuse = [&admission](Response r) {
        admission.answer = std::move(r);
        return admission;
    };
    if (head.hostFields > 1) return refuse(StatusAnswer(400, "more than one Host"));
    if (head.hostFields == 0 && head.version >= 11) return refuse(StatusAnswer(400, "no Host"));
    if (head.hostFields == 1 && !HostAllowed(app.hosts, head.host, head.local)) {
        return refuse(StatusAnswer(421, "this server does not answer for that host name"));
    }
    if (head.client.empty()) return refuse(StatusAnswer(400, "the proxy named no client in X-Forwarded-For"));
    // Before a class is picked: a proxy in front may read the path otherwise.
    if (!IsNormalTarget(head.target)) return refuse(StatusAnswer(400, "the address is not in its plain spelling"));
    if (app.school) {
        if (auto refused = PlaceInSchool(app, head, admission)) return refuse(std::move(*refused));
        if (admission.room == nullptr) return admission;
    } else {
        admission.room = &app;
    }
    Classroom& room = *admission.room;
    const RouteEntry& entry = RouteOf(head.Path());
    if (entry.route == Route::kUnknownApi) return refuse(StatusAnswer(404));
    if (!MethodAllowed(entry, head.method)) return refuse(MethodNotAllowed(entry));
    if (ChangesSomething(head.method) && !FromOwnOrigin(head)) {
        return refuse(StatusAnswer(403, "not from this server's pages"));
    }
    const std::lock_guard<std::mutex> guard(room.mutex);
    if (entry.teacherOnly) {
        const auto session = SessionOf(room, head);
        if (!session) return refuse(LoginFirst(entry.route));
    }
    switch (entry.route) {
        case Route::kProgress:
            // A declared length beyond the limit is refused as too large.
            if (head.contentLength && *head.contentLength <= kMaxProgressBody) {
                const BudgetAnswer budget =
                    CheckAppend(room.appends, head.client, *head.contentLength, Clock::now());
                if (!budget.fits) return refuse(OverBudget(budget));
            }
            admission.bodyLimit = kMaxProgressBody;
            break;
        case Route::kLogin:
            if (!LoginAllowed(room.logins, head.client, Clock::now())) {
                Response r = StatusAnswer(429, "too many wrong passwords; wait a minute");
                r.Set("Retry-After", "60");
                return refuse(std::move(r));
            }
            admission.bodyLimit = kMaxPasswordBytes;
            break;
        case Route::kRoster:
            admission.bodyLimit = MaxRosterBody();
            admission.oversizeStatus = 400;
            break;
        default:
            break;
    }
    return admission;
}

void Handle(App& app, const RequestHead& head, std::string body, const Reply& reply) {
    Admission admission;
    admission.room = &app;
    Handle(app, head, admission, std::move(body), reply);
}

void Handle(App& app, const RequestHead& head, const Admission& admission, std::string body, const Reply& reply) {
    if (admission.room == nullptr) return reply(SchoolAnswer(app, head));
    Classroom& room = *admission.room;
    const Route route = RouteOf(head.Path()).route;
    switch (route) {
        case Route::kHello:
            return reply(JsonAnswer(200, std::string("{\"server\":\"numbo-server\",\"version\":\"") + kServerVersion +
                                             "\"}\n"));
        case Route::kFile: return HandleFile(app, room, head, reply);
        case Route::kPage:
            if (!room.name.empty() && head.Path() == "/manifest.webmanifest") {
                return reply(ClassManifestAnswer(room.name));
            }
            return reply(PageAnswer(app, head));
        case Route::kProgress: return HandleProgress(room, head, std::move(body), reply);
        case Route::kLogin: return HandleLogin(app, room, head, std::move(body), reply);
        case Route::kUnknownApi: return reply(StatusAnswer(404));
        default: break;
    }
    // The session is looked up, and the editor's lock taken or given up for
    // it, in one step, as a log-out or a session's end does its own.
    const std::lock_guard<std::mutex> guard(room.mutex);
    const auto session = SessionOf(room, head);
    if (route == Route::kLogout) {
        if (session) {
            ReleaseSessionLock(room.lock, *session);
            EndSession(room.sessions, *session);
        }
        Response r = NoContent();
        r.Set("Set-Cookie", ClearedSessionCookie(head.https, CookiePath(room)));
        return reply(std::move(r));
    }
    if (!session) return reply(LoginFirst(route));
    if (route == Route::kLock || route == Route::kRoster) {
        const std::optional<std::string> page = PageIdOf(head.target);
        if (!page) return reply(StatusAnswer(400, "a page names itself with ?page= and 32 hex digits"));
        const LockHolder holder(*session, *page);
        if (route == Route::kRoster) return HandleRoster(app, room, head, holder, std::move(body), reply);
        if (head.method == http::verb::delete_) {
            ReleaseLock(room.lock, holder);
            return reply(NoContent());
        }
        if (!TakeLock(room.lock, holder, Clock::now())) {
            return reply(StatusAnswer(409, "the student list is already open for editing elsewhere"));
        }
        return reply(JsonAnswer(200, "{\"lapseSeconds\":" +
                                         std::to_string(std::chrono::seconds(kLockLapse).count()) + "}\n"));
    }
    switch (route) {
        case Route::kReport: return HandleReport(app, room, false, reply);
        case Route::kReportCsv: return HandleReport(app, room, true, reply);
        default: return reply(StatusAnswer(404));
    }
}

void Tick(App& app) {
    if (app.school) return TickSchool(*app.school);
    TickClassroom(app);
}

}  // namespace server
