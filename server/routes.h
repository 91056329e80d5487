// What the server answers: the pages, the classroom folder's interface under
// /api/ and the teacher's report. Admit and Handle run on the connections'
// threads, several at once; file reads, saves, disk flushes, password checks
// and reports go to the pools (server/pools.h) and the Progress writer, and
// their answers go back to the connection through its Reply.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "server/append_budget.h"
#include "server/client_key.h"
#include "server/editor_lock.h"
#include "server/host_check.h"
#include "server/http_types.h"
#include "server/login_limit.h"
#include "server/password.h"
#include "server/pools.h"
#include "server/progress_writer.h"
#include "server/sessions.h"
#include "server/web_files.h"

namespace server {

inline constexpr char kServerVersion[] = "1.0";

struct App {
    // `folder`: the classroom folder, open for the server's life.
    explicit App(int folder) : folder(folder), lock(folder) {}

    // Fixed at start.
    int folder;
    PasswordPlace passwordFile;
    HostNames hosts;
    TrustedProxies proxies;
    WebFiles web;
    // Used by every connection's thread and by the jobs: `mutex` guards the
    // sessions, the login limits and the budgets; the editor's lock has a
    // mutex of its own, taken after this one where both are.
    std::mutex mutex;
    Sessions sessions;
    LoginLimits logins;
    AppendBudget appends;
    EditorLock lock;
    // Set while the server runs (Serve).
    ProgressWriter* writer = nullptr;
    Pools* pools = nullptr;
};

// The first look at a request, once its head is read: an answer that needs
// no body (a refusal, or a request without one), or how large a body may be.
// A request whose Host does not name this server is answered 421 here and
// nothing else is done for it.
struct Admission {
    std::optional<Response> answer;
    std::size_t bodyLimit = 0;
    int oversizeStatus = 413;  // for a body beyond the limit
};

// Hands an answer to the connection that asked; may be called on any thread,
// once (its copies share that one call).
using Reply = std::function<void(Response)>;

Admission Admit(App& app, const RequestHead& head);
// Answers an admitted request with its whole body, through `reply`, at once
// or later from a job.
void Handle(App& app, const RequestHead& head, std::string body, const Reply& reply);
// Every few seconds: sessions and locks end on time, login windows and
// budgets that are full again go.
void Tick(App& app);

// A short plain-text answer for a status.
Response StatusAnswer(int status, std::string_view text = {});

}  // namespace server
