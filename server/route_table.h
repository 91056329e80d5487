// The route table: for each address, the methods it answers, who may use it,
// how large a body it takes, what is checked and counted when its head
// arrives (before the body is read), and the handler that answers it. The
// whole of a route's policy is its entry; Admit (server/admission.h) and
// Handle (server/routes.h) only follow it.
#pragma once

#include <boost/beast/http/verb.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "server/app.h"
#include "server/classroom.h"
#include "server/http_types.h"
#include "server/sessions.h"

namespace server {

struct Admission;

// Hands an answer to the connection that asked; may be called on any thread,
// once (its copies share that one call).
using Reply = std::function<void(Response)>;

// An admitted request of a class, with its whole body, as a handler gets it.
struct Call {
    App& app;
    Classroom& room;
    // The class held: a job that uses the class after the handler returns
    // holds a copy.
    const std::shared_ptr<Classroom>& served;
    const RequestHead& head;
    const Admission& admission;
    std::string body;
    const Reply& reply;
};

enum class Who {
    kAnyone,
    kAnyoneAsTeacher,  // anyone; what a live session of the teacher sees differs
    kTeacher,          // a live session of the class's teacher
    kTeacherPage,      // the same, for an address a browser opens as a page
};

struct Route {
    std::string_view path;
    bool prefix;  // the path starts with `path`
    // The methods it answers, in the order Allow lists them; none for an
    // address under /api/ that is no route (404 whatever the method).
    std::span<const boost::beast::http::verb> methods;
    Who who;
    std::size_t (*bodyLimit)();  // null: no body
    int oversizeStatus;          // for a body beyond the limit
    // Checks and counts, with the class's mutex held, when the head arrives;
    // an answer refuses the request before its body is read.
    std::optional<Response> (*admit)(App& app, Classroom& room, const RequestHead& head, Admission& admission);
    void (*handle)(Call& call);  // answers through call.reply, at once or from a job
};

// The school's own pages (the list of classes, its style sheet and icon).
struct SchoolRoute {
    std::string_view path;
    std::span<const boost::beast::http::verb> methods;
    Response (*answer)(const App& app, const RequestHead& head);
};

// The class's route for the path (after the class's address is taken off);
// a path no entry names is a page.
const Route& RouteOf(std::string_view path);
// The school's own page of that path, or null.
const SchoolRoute* SchoolRouteOf(std::string_view path);

bool MethodAllowed(std::span<const boost::beast::http::verb> methods, boost::beast::http::verb method);
// 405 for a method the entry does not take, naming those it does.
Response MethodNotAllowed(std::span<const boost::beast::http::verb> methods);

}  // namespace server
