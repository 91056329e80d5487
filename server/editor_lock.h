// The editor's lock for one teacher session at a time. While a session holds
// it, the server also holds the desktop numbo-setup's lock ("numbo.lck" in
// the classroom folder), so a desktop editor and the setup page exclude each
// other. A lock not renewed within a minute lapses.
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

#include "folder/descriptor.h"
#include "server/sessions.h"

namespace server {

constexpr auto kLockLapse = std::chrono::seconds(60);

struct EditorLock {
    explicit EditorLock(int folder) : folder(folder) {}

    const int folder;  // the classroom folder
    std::mutex mutex;  // guards everything below
    std::optional<std::uint64_t> holder;  // the session holding it
    Clock::time_point renewed;
    folder::Descriptor file;  // "numbo.lck", locked (none where the folder takes no lock)
    int saving = 0;           // saves running under the lock
};

// Takes or renews the lock for `session`: false when another session holds
// it, or another program holds "numbo.lck".
bool TakeLock(EditorLock& lock, std::uint64_t session, Clock::time_point now);
bool HoldsLock(EditorLock& lock, std::uint64_t session, Clock::time_point now);
// Gives the lock up if `session` holds it.
void ReleaseLock(EditorLock& lock, std::uint64_t session);
// Lets a lock that was not renewed in time go.
void LapseLock(EditorLock& lock, Clock::time_point now);

// Runs `save` if `session` holds the lock now, and counts as a renewal. The
// desktop's lock stays taken until `save` returns. False, with nothing run,
// when the session does not hold the lock (any more).
bool SaveUnderLock(EditorLock& lock, std::uint64_t session, Clock::time_point now, const std::function<void()>& save);

}  // namespace server
