/*
 * Takes and drops locks on names in the program's folder, keeping each lock's open descriptor in a
 * map for as long as it is held.
 */
#include "platform/file_lock.h"

#include <map>

#include "folder/lock_file.h"
#include "platform/files.h"

namespace pc::files {

namespace {

std::map<std::string, folder::Descriptor> held;  // name -> the open lock file holding the lock

}  // namespace

LockAnswer LockFileHere(const std::string& name) {
    // Repeated requests are not counted: one UnlockFileHere releases the name.
    if (held.count(name) != 0) return LockAnswer::Held;
    folder::LockFile lock = folder::TakeLockFile(Folder(), Resolve(name));
    switch (lock.state) {
        case folder::LockState::kHeld: held[name] = std::move(lock.fd); return LockAnswer::Held;
        case folder::LockState::kBusy: return LockAnswer::Busy;
        case folder::LockState::kNoLocking: break;
    }
    return LockAnswer::NoLocking;
}

void UnlockFileHere(const std::string& name) { held.erase(name); }

}  // namespace pc::files
