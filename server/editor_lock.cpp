/*
 * Keeps one editor at a time by pairing an in-memory holder with a lock file that other programs
 * see. Each entry point takes the mutex, and those that need a current holder first drop one that
 * has lapsed, so expiry needs no timer to be correct. The file can outlive the holder while saves
 * run; whichever ends last, hold or save, closes it.
 */
#include "server/editor_lock.h"

#include "folder/lock_file.h"
#include "folder/names.h"
#include "profile/roster_file.h"

namespace server {

namespace {

// With the mutex held: "numbo.lck" goes once nobody holds the lock and no
// save runs under it.
void LetGo(EditorLock& lock) {
    lock.holder.reset();
    if (lock.saving == 0) lock.file.Close();
}

// Needs the mutex held. The limit itself counts as lapsed: renewed at 0 s, a lock still holds at
// 59 s and is gone at 60 s.
void Lapse(EditorLock& lock, Clock::time_point now) {
    if (lock.holder && now - lock.renewed >= kLockLapse) LetGo(lock);
}

}  // namespace

void LapseLock(EditorLock& lock, Clock::time_point now) {
    const std::lock_guard<std::mutex> guard(lock.mutex);
    Lapse(lock, now);
}

bool TakeLock(EditorLock& lock, const LockHolder& holder, Clock::time_point now) {
    const std::lock_guard<std::mutex> guard(lock.mutex);
    Lapse(lock, now);
    if (lock.holder && *lock.holder != holder) return false;
    // The file may still be open from a former holder whose save is running; the new holder then
    // takes it over as it is.
    if (!lock.holder && !lock.file.IsOpen()) {
        folder::LockFile taken = folder::TakeLockFile(lock.folder,
                                                      folder::FindName(lock.folder, profile::kLockFileName));
        // A folder that takes no lock file at all: nobody else can hold one.
        if (taken.state == folder::LockState::kBusy) return false;
        lock.file = std::move(taken.fd);
    }
    lock.holder = holder;
    lock.renewed = now;
    return true;
}

bool HoldsLock(EditorLock& lock, const LockHolder& holder, Clock::time_point now) {
    const std::lock_guard<std::mutex> guard(lock.mutex);
    Lapse(lock, now);
    return lock.holder == holder;
}

void ReleaseLock(EditorLock& lock, const LockHolder& holder) {
    const std::lock_guard<std::mutex> guard(lock.mutex);
    if (lock.holder == holder) LetGo(lock);
}

void ReleaseSessionLock(EditorLock& lock, std::uint64_t session) {
    const std::lock_guard<std::mutex> guard(lock.mutex);
    if (lock.holder && lock.holder->session == session) LetGo(lock);
}

bool SaveUnderLock(EditorLock& lock, const LockHolder& holder, Clock::time_point now,
                   const std::function<void()>& save) {
    {
        const std::lock_guard<std::mutex> guard(lock.mutex);
        Lapse(lock, now);
        if (lock.holder != holder) return false;
        lock.renewed = now;
        ++lock.saving;
    }
    // Counted out however the save ends.
    struct Done {
        EditorLock& lock;
        ~Done() {
            const std::lock_guard<std::mutex> guard(lock.mutex);
            // A page that took the lock during the save keeps the file open; its own release
            // closes it.
            if (--lock.saving == 0 && !lock.holder) lock.file.Close();
        }
    } done{lock};
    save();
    return true;
}

}  // namespace server
