/*
 * Ends teacher sessions and gives back the editor's lock held under them, either as time passes or
 * all at once, holding the room's mutex throughout.
 */
#include "server/classroom.h"

namespace server {

void TickClassroom(Classroom& room) {
    const auto now = Clock::now();
    const std::lock_guard<std::mutex> guard(room.mutex);
    for (const std::uint64_t ended : ExpireSessions(room.sessions, now)) ReleaseSessionLock(room.lock, ended);
    LapseLock(room.lock, now);
    ForgetLoginWindows(room.logins, now);
    ForgetFullBudgets(room.appends, now);
    ForgetFullBudgets(room.answerAppends, now);
}

void CloseClassroom(Classroom& room) {
    const std::lock_guard<std::mutex> guard(room.mutex);
    // The locks go first, because the ids come from the list cleared next.
    for (const Session& session : room.sessions.live) ReleaseSessionLock(room.lock, session.id);
    room.sessions.live.clear();
}

}  // namespace server
