// What the server answers: the pages, the classroom folder's interface under
// /api/ and the teacher's report. Everything here runs on the thread that
// serves the connections; disk flushes, password checks and reports go to
// the Progress writer and the worker, whose results come back through `post`.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "server/append_budget.h"
#include "server/client_key.h"
#include "server/editor_lock.h"
#include "server/host_check.h"
#include "server/http_types.h"
#include "server/login_limit.h"
#include "server/password.h"
#include "server/progress_writer.h"
#include "server/sessions.h"
#include "server/web_files.h"
#include "server/worker.h"

namespace server {

inline constexpr char kServerVersion[] = "1.0";

struct App {
    // `folder`: the classroom folder, open for the server's life.
    explicit App(int folder) : folder(folder), lock(folder) {}

    int folder;
    PasswordPlace passwordFile;
    HostNames hosts;
    TrustedProxies proxies;
    WebFiles web;
    Sessions sessions;
    LoginLimits logins;
    AppendBudget appends;
    EditorLock lock;
    ProgressWriter* writer = nullptr;
    Worker* worker = nullptr;
    // Runs a function on the connections' thread.
    std::function<void(std::function<void()>)> post;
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

using Reply = std::function<void(Response)>;

Admission Admit(App& app, const RequestHead& head);
// Answers an admitted request with its whole body; `reply` runs on the
// connections' thread, at once or later.
void Handle(App& app, const RequestHead& head, std::string body, const Reply& reply);
// Every few seconds: sessions and locks end on time, login windows and
// budgets that are full again go.
void Tick(App& app);

// A short plain-text answer for a status.
Response StatusAnswer(int status, std::string_view text = {});

}  // namespace server
