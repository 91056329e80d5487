// The editor's lock for one page of one teacher session at a time: a second
// tab of the same browser is another editor, as a second desktop numbo-setup
// is. While a page holds it, the server also holds the desktop numbo-setup's
// lock ("numbo.lck" in the classroom folder), so a desktop editor and the
// setup page exclude each other. A lock not renewed within a minute lapses.
//
// The connections' thread takes, renews and gives up the lock; the worker
// saves under it. Both go through the lock's mutex, so a save checks the lock
// at the moment it writes, and "numbo.lck" stays taken until a save that
// began under the lock is over, even when the lock is given up meanwhile.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "folder/descriptor.h"
#include "server/sessions.h"

namespace server {

constexpr auto kLockLapse = std::chrono::seconds(60);

// Who holds the lock: a teacher session and the page of it that asked (the
// id the page names itself by; empty for a client that names none).
struct LockHolder {
    LockHolder(std::uint64_t session, std::string page = {}) : session(session), page(std::move(page)) {}
    std::uint64_t session;
    std::string page;
    bool operator==(const LockHolder&) const = default;
};

struct EditorLock {
    explicit EditorLock(int folder) : folder(folder) {}

    const int folder;  // the classroom folder
    std::mutex mutex;  // guards everything below
    std::optional<LockHolder> holder;
    Clock::time_point renewed;
    folder::Descriptor file;  // "numbo.lck", locked (none where the folder takes no lock)
    int saving = 0;           // saves running under the lock
};

// Takes or renews the lock for `holder`: false when another page (of this
// session or another) holds it, or another program holds "numbo.lck".
bool TakeLock(EditorLock& lock, const LockHolder& holder, Clock::time_point now);
bool HoldsLock(EditorLock& lock, const LockHolder& holder, Clock::time_point now);
// Gives the lock up if `holder` holds it.
void ReleaseLock(EditorLock& lock, const LockHolder& holder);
// Gives the lock up if any page of `session` holds it (the session ended).
void ReleaseSessionLock(EditorLock& lock, std::uint64_t session);
// Lets a lock that was not renewed in time go.
void LapseLock(EditorLock& lock, Clock::time_point now);

// Runs `save` if `holder` holds the lock now, and counts as a renewal. The
// desktop's lock stays taken until `save` returns. False, with nothing run,
// when it does not hold the lock (any more).
bool SaveUnderLock(EditorLock& lock, const LockHolder& holder, Clock::time_point now,
                   const std::function<void()>& save);

}  // namespace server
