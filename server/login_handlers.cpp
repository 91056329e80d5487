// The teacher's login and log-out. A login's try is taken when its head is
// let in (AdmitLogin), before its body is read, and given back when the
// password proves right: the limit's check and count are that one step.
#include <sodium.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "server/answers.h"
#include "server/handlers.h"
#include "server/password.h"

namespace server {

namespace {

// With room.mutex held: a try that was no guess (a right password, or one
// not checked) is given back to the class and to the school.
void GiveBack(SchoolLimits& school, Classroom& room, const std::string& client, Clock::time_point taken) {
    GiveBackLoginTry(room.logins, client, taken);
    const std::lock_guard<std::mutex> guard(school.mutex);
    GiveBackLoginTry(school.logins, client, taken);
}

Response NoPasswordAnswer(const Classroom& room, StoredPassword::State state, const std::string& problem) {
    if (state == StoredPassword::State::kUnusable) {
        return StatusAnswer(503, "the teacher's password file is refused: " + problem);
    }
    if (!room.name.empty()) {
        return StatusAnswer(503, "no teacher password is set for this class on the server (numbo-server --school "
                                 "DIR --class " +
                                     room.name + " --set-password)");
    }
    return StatusAnswer(503, "no teacher password is set on the server (numbo-server --set-password)");
}

}  // namespace

// With room.mutex held: a try of the class and of the school, or neither.
std::optional<Response> AdmitLogin(App& app, Classroom& room, const RequestHead& head, Admission& admission) {
    const Clock::time_point now = Clock::now();
    admission.loginTaken = now;
    if (TakeLoginTry(room.logins, head.client, now)) {
        const std::lock_guard<std::mutex> guard(app.limits.mutex);
        if (TakeLoginTry(app.limits.logins, head.client, now)) return std::nullopt;
        GiveBackLoginTry(room.logins, head.client, now);
    }
    Response r = StatusAnswer(429, "too many wrong passwords; wait a minute");
    r.Set("Retry-After", "60");
    return r;
}

void HandleLogin(Call& call) {
    auto password = std::make_shared<std::string>(std::move(call.body));
    std::shared_ptr<Classroom> shared = call.served;
    SchoolLimits* school = &call.app.limits;
    const std::string key = call.head.client;
    const Clock::time_point taken = call.admission.loginTaken;
    // A login not checked, for too many wait to be: its try was no guess.
    auto refuse = [shared, school, key, taken, password, reply = call.reply] {
        sodium_memzero(password->data(), password->size());
        {
            const std::lock_guard<std::mutex> guard(shared->mutex);
            GiveBack(*school, *shared, key, taken);
        }
        Response r = StatusAnswer(503, "too many logins wait to be checked; try again in a moment");
        r.Set("Retry-After", "5");
        reply(std::move(r));
    };
    auto check = [shared, school, key, taken, password, secure = call.head.https, reply = call.reply] {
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
            if (right || noPassword) GiveBack(*school, *shared, key, taken);
            if (right) token = StartSession(shared->sessions, Clock::now());
        }
        if (noPassword) return reply(NoPasswordAnswer(*shared, stored.state, stored.problem));
        if (!right) return reply(StatusAnswer(401, "wrong password"));
        Response r = NoContent();
        r.Set("Set-Cookie", SessionCookie(token, secure, CookiePath(*shared)));
        reply(std::move(r));
    };
    // Checked in a fair order among the logins of every class
    // (server/password_checks.h).
    if (!call.app.pools->checks.Submit(shared->name, key, check, refuse)) refuse();
}

void HandleLogout(Call& call) {
    Classroom& room = call.room;
    {
        // The session ends, and gives the editor's lock up, in one step.
        const std::lock_guard<std::mutex> guard(room.mutex);
        if (call.admission.session && SessionLive(room.sessions, *call.admission.session)) {
            ReleaseSessionLock(room.lock, *call.admission.session);
            EndSession(room.sessions, *call.admission.session);
        }
    }
    Response r = NoContent();
    r.Set("Set-Cookie", ClearedSessionCookie(call.head.https, CookiePath(room)));
    call.reply(std::move(r));
}

}  // namespace server
