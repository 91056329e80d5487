/*
 * Opens the lock file and tries flock without waiting; the outcome becomes a LockState, and on
 * success the descriptor moves into the result, since closing it would drop the lock.
 */
#include "folder/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "folder/errors.h"
#include "folder/names.h"

namespace folder {

LockFile TakeLockFile(int dir, const std::string& name) {
    LockFile lock;
    Opened file = OpenEntry(dir, name, O_RDWR | O_CREAT | O_NOFOLLOW);
    // A lock file that may only be read (a read-only folder or file) still
    // takes the lock.
    if (file.error && file.error.category() != Category()) file = OpenEntry(dir, name, O_RDONLY | O_NOFOLLOW);
    if (file.error) {
        // An existing entry that cannot be opened is kBusy only where the folder is writable; in a
        // read-only one it gives kNoLocking.
        const bool writable = ::faccessat(dir, ".", W_OK, 0) == 0;
        lock.state = Exists(dir, name) && writable ? LockState::kBusy : LockState::kNoLocking;
        return lock;
    }
    int result;
    do {
        result = ::flock(file.fd.get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        lock.state = errno == EWOULDBLOCK ? LockState::kBusy : LockState::kNoLocking;
        return lock;
    }
    lock.state = LockState::kHeld;
    lock.fd = std::move(file.fd);
    return lock;
}

}  // namespace folder
