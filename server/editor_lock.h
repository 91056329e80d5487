// The editor's lock for one teacher session at a time. While a session holds
// it, the server also holds the desktop numbo-setup's lock ("numbo.lck" in
// the classroom folder), so a desktop editor and the setup page exclude each
// other. A lock not renewed within a minute lapses.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "server/sessions.h"

namespace server {

constexpr auto kLockLapse = std::chrono::seconds(60);

struct EditorLock {
    std::optional<std::uint64_t> holder;  // the session holding it
    Clock::time_point renewed;
};

// Takes or renews the lock for `session`: false when another session holds
// it, or another program holds "numbo.lck".
bool TakeLock(EditorLock& lock, std::uint64_t session, Clock::time_point now);
bool HoldsLock(EditorLock& lock, std::uint64_t session, Clock::time_point now);
// Gives the lock up if `session` holds it.
void ReleaseLock(EditorLock& lock, std::uint64_t session);
// Lets a lock that was not renewed in time go.
void LapseLock(EditorLock& lock, Clock::time_point now);

}  // namespace server
