#include "server/editor_lock.h"

#include "setup/instance_lock.h"

namespace server {

void LapseLock(EditorLock& lock, Clock::time_point now) {
    if (lock.holder && now - lock.renewed >= kLockLapse) {
        lock.holder.reset();
        setup::ReleaseInstanceLock();
    }
}

bool TakeLock(EditorLock& lock, std::uint64_t session, Clock::time_point now) {
    LapseLock(lock, now);
    if (lock.holder && *lock.holder != session) return false;
    if (!lock.holder && !setup::AcquireInstanceLock()) return false;
    lock.holder = session;
    lock.renewed = now;
    return true;
}

bool HoldsLock(EditorLock& lock, std::uint64_t session, Clock::time_point now) {
    LapseLock(lock, now);
    return lock.holder == session;
}

void ReleaseLock(EditorLock& lock, std::uint64_t session) {
    if (lock.holder != session) return;
    lock.holder.reset();
    setup::ReleaseInstanceLock();
}

}  // namespace server
