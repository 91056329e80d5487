/*
 * Decides from a request's head alone whether it may go on to its body. CheckHead does what needs
 * no class; Admit takes the class already found, picks the route and then checks method, origin,
 * session and the route's own admit step, in that order. The first refusal ends the checks, and
 * Admit returns its answer inside the Admission.
 */
#include "server/admission.h"

#include <mutex>

#include "server/answers.h"
#include "server/request_target.h"

namespace server {

namespace {

namespace http = boost::beast::http;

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
    // The header may hold several cookies of this name; the first whose token finds a session
    // counts, so a stale one does not hide it.
    for (const std::string_view token : CookieValues(head.cookie, kSessionCookie)) {
        if (const auto id = FindSession(room.sessions, token, Clock::now())) return id;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Response> CheckHead(const App& app, const RequestHead& head) {
    if (head.hostFields > 1) return StatusAnswer(400, "more than one Host");
    // HTTP/1.0 may leave Host out; such a request skips the host check below.
    if (head.hostFields == 0 && head.version >= 11) return StatusAnswer(400, "no Host");
    if (head.hostFields == 1 && !HostAllowed(app.hosts, head.host, head.local)) {
        return StatusAnswer(421, "this server does not answer for that host name");
    }
    if (head.client.empty()) return StatusAnswer(400, "the proxy named no client in X-Forwarded-For");
    // Before a class is picked: a proxy in front may read the path otherwise.
    if (!IsNormalTarget(head.target)) return StatusAnswer(400, "the address is not in its plain spelling");
    return std::nullopt;
}

ClassJobs ClassJobsOf(const App& app) {
    return {app.pools->classes.get_executor(), app.pools->appends.get_executor()};
}

Admission Admit(App& app, RequestHead& head, Placing placing) {
    Admission admission;
    // Returns a copy with whatever was filled in so far, so a refusal can carry a room and route
    // as well.
    auto refuse = [&admission](Response r) {
        admission.answer = std::move(r);
        return admission;
    };
    if (placing.answer) return refuse(std::move(*placing.answer));
    if (!placing.room) {
        admission.schoolPage = SchoolRouteOf(head.Path());
        if (!MethodAllowed(admission.schoolPage->methods, head.method)) {
            return refuse(MethodNotAllowed(admission.schoolPage->methods));
        }
        return admission;
    }
    // Must come before RouteOf, which reads the shortened path: an address of 3 characters turns
    // /4a/x into /x.
    head.target.erase(0, placing.address);
    admission.room = std::move(placing.room);
    Classroom& room = *admission.room;
    const Route& route = RouteOf(head.Path());
    admission.route = &route;
    if (route.methods.empty()) return refuse(StatusAnswer(404));
    if (!MethodAllowed(route.methods, head.method)) return refuse(MethodNotAllowed(route.methods));
    if (ChangesSomething(head.method) && !FromOwnOrigin(head)) {
        return refuse(StatusAnswer(403, "not from this server's pages"));
    }
    admission.bodyLimit = route.bodyLimit ? route.bodyLimit() : 0;
    admission.oversizeStatus = route.oversizeStatus;
    // Held to the end, so the route's admit step runs under it and must not lock room.mutex again.
    // The guard is destroyed before the local Admission, so the class outlives its lock.
    const std::lock_guard<std::mutex> guard(room.mutex);
    if (route.who != Who::kAnyone) admission.session = SessionOf(room, head);
    const bool teacherOnly = route.who == Who::kTeacher || route.who == Who::kTeacherPage;
    if (teacherOnly && !admission.session) return refuse(LoginFirst(route.who == Who::kTeacherPage));
    // Comes last, so a request refused above uses up nothing that this step counts.
    if (route.admit) {
        if (auto refused = route.admit(app, room, head, admission)) return refuse(std::move(*refused));
    }
    return admission;
}

}  // namespace server
