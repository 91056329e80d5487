// The first look at a request, once its head is read: whether this server
// answers it at all, which class and route it is for, whether its client
// may use that route, and how large a body may be. What a route's entry
// asks to be checked and counted before the body is read (a login's try, an
// append's budget) is done here, so no request gets past it by sending its
// body later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "server/app.h"
#include "server/route_table.h"
#include "server/sessions.h"

namespace server {

struct Admission {
    // An answer that needs no body (a refusal, a redirect): the request ends
    // here. A request whose Host does not name this server is answered 421.
    std::optional<Response> answer;
    // The class the request is for and its route; in a school, for the
    // school's own pages, `room` and `route` are null and `schoolPage` set.
    // The class is held while the request is answered: a class let go
    // meanwhile keeps its folder open until then.
    std::shared_ptr<Classroom> room;
    const Route* route = nullptr;
    const SchoolRoute* schoolPage = nullptr;
    // The class's teacher's session the request's cookie names, looked up
    // once, here.
    std::optional<std::uint64_t> session;
    std::size_t bodyLimit = 0;
    int oversizeStatus = 413;      // for a body beyond the limit
    Clock::time_point loginTaken;  // a login: when its try was taken
};

// A request is admitted in three steps, the class it is for being found in
// between, which may take a job (PlaceRequest, server/class_directory.h):
//   1. CheckHead: what is refused before any class is picked (the Host, a
//      proxy's client, a target not in its plain spelling); an answer ends
//      the request there.
//   2. PlaceRequest(app.classes, head, ClassJobsOf(app), placed).
//   3. Admit with its Placing: the rest of the first look. In a school, a
//      request for a class has the class's address ("/4a") taken off its
//      target here.
std::optional<Response> CheckHead(const App& app, const RequestHead& head);
ClassJobs ClassJobsOf(const App& app);
Admission Admit(App& app, RequestHead& head, Placing placing);

}  // namespace server
