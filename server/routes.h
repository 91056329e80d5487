// What the server answers: the pages, the classroom folder's interface under
// /api/ and the teacher's report; in a school, all of that for each class
// under its name ("/4a/api/..."), and the list of classes at "/". Admit and
// Handle run on the connections' threads, several at once; file reads,
// saves, disk flushes, password checks and reports go to the pools
// (server/pools.h) and the Progress writers, and their answers go back to
// the connection through its Reply.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/classroom.h"
#include "server/client_key.h"
#include "server/host_check.h"
#include "server/http_types.h"
#include "server/pools.h"
#include "server/school_classes.h"
#include "server/web_files.h"

namespace server {

inline constexpr char kServerVersion[] = "1.0";

// The server's setup, shared by every class, and, serving one folder
// (--dir), that folder's class itself; serving a school (--school), the
// school's classes instead.
struct App : Classroom {
    // `folder`: the classroom folder, open for the server's life; -1 for a
    // school.
    explicit App(int folder) : Classroom(folder) {}

    // Fixed at start.
    HostNames hosts;
    TrustedProxies proxies;
    WebFiles web;
    std::unique_ptr<SchoolClasses> school;  // set for a school
    // Set while the server runs (Serve).
    Pools* pools = nullptr;
};

// The first look at a request, once its head is read: an answer that needs
// no body (a refusal, or a request without one), or how large a body may be.
// A request whose Host does not name this server is answered 421 here and
// nothing else is done for it.
struct Admission {
    std::optional<Response> answer;
    // The class the request is for: in a school, the class its address
    // named (taken off the request's target), null for the school's own
    // pages; for a server of one folder, the App itself.
    Classroom* room = nullptr;
    std::size_t bodyLimit = 0;
    int oversizeStatus = 413;  // for a body beyond the limit
    Clock::time_point loginTaken;  // a login: when its try was taken
};

// Hands an answer to the connection that asked; may be called on any thread,
// once (its copies share that one call).
using Reply = std::function<void(Response)>;

// In a school, a request for a class has the class's address ("/4a") taken
// off its target here.
Admission Admit(App& app, RequestHead& head);
// Answers an admitted request with its whole body, through `reply`, at once
// or later from a job.
void Handle(App& app, const RequestHead& head, const Admission& admission, std::string body, const Reply& reply);
// The same for the one class of a server of one folder.
void Handle(App& app, const RequestHead& head, std::string body, const Reply& reply);
// Every few seconds: sessions and locks end on time, login windows and
// budgets that are full again go, a school's classes whose folders went are
// let go.
void Tick(App& app);

// A short plain-text answer for a status.
Response StatusAnswer(int status, std::string_view text = {});

}  // namespace server
