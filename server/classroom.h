// What one class has of its own while the server serves it: its folder, its
// teacher's password file, the sessions of its teacher, the login limits
// and append budgets of its clients, its editor's lock, its Progress and
// Answers writers and the listeners of its new lines. A server of one folder has one of these; a school's server has
// one a class (server/school_classes.h), so that nothing of one class ever
// reaches another.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "server/answer_feed.h"
#include "server/append_budget.h"
#include "server/editor_lock.h"
#include "server/live_room.h"
#include "server/login_limit.h"
#include "server/password.h"
#include "server/progress_writer.h"
#include "server/sessions.h"

namespace server {

struct Classroom {
    // `folder`: the classroom folder, open while the class is served.
    explicit Classroom(int folder) : folder(folder), lock(folder) { ListenLive(*this); }
    Classroom(const Classroom&) = delete;
    Classroom& operator=(const Classroom&) = delete;

    int folder;
    // The folder's path as the administrator gave it, for messages.
    std::string shown;
    PasswordPlace passwordFile;
    // A school's class: its name, which is also its address ("/4a/"), the
    // path of its session cookie. Empty for the one folder of --dir, served
    // at "/".
    std::string name;
    // Used by every connection's thread and by the jobs: `mutex` guards the
    // sessions, the login limits and the budgets; the editor's lock has a
    // mutex of its own, taken after this one where both are.
    std::mutex mutex;
    Sessions sessions;
    LoginLimits logins;
    AppendBudget appends;
    // Answers lines have a budget of their own: a class answers far more
    // often than it starts and ends drills.
    AppendBudget answerAppends{kDefaultAnswerBudgetKb * 1024, {}};
    EditorLock lock;
    // Set while the class is served: Progress's writer and Answers's.
    std::unique_ptr<ProgressWriter> writer;
    std::unique_ptr<ProgressWriter> answersWriter;
    LineFeed feed;
    // The pupils at work and the teachers' pages watching them, told of
    // every line appended through `feed`.
    LiveRoom live;
};

// The path the class's session cookie is limited to: "/" or "/4a/".
inline std::string CookiePath(const Classroom& room) { return room.name.empty() ? "/" : "/" + room.name + "/"; }

// Every few seconds: sessions and locks end on time, login windows and
// budgets that are full again go.
void TickClassroom(Classroom& room);

// Ends every session of the class and gives its editor's lock up: for a
// class that is no longer served.
void CloseClassroom(Classroom& room);

}  // namespace server
