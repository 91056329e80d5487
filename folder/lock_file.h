// One editor at a time per folder: an exclusive advisory lock (flock) on a
// lock file beside the list. The system drops it however the holder ends, so
// a crash never leaves the list locked.
#pragma once

#include <string>

#include "folder/descriptor.h"

namespace folder {

enum class LockState {
    kHeld,       // held now, through `fd`
    kBusy,       // another program holds it, or the lock file was made unusable
    kNoLocking,  // the folder takes no lock at all: nobody can hold one
};

struct LockFile {
    LockState state = LockState::kNoLocking;
    Descriptor fd;  // holds the lock while open (kHeld)
};

// Takes the lock on the lock file `name` of `dir`, made when missing; never
// waits. A link in its place is never followed. An entry of that name that
// cannot be opened and locked (a link, dangling or not, a folder, a pipe, a
// file nobody may read) in a folder that can be written counts as held by
// somebody: anybody able to write there could otherwise switch the lock off.
// A folder where no lock file can be made, or a file system without locks,
// takes no lock.
LockFile TakeLockFile(int dir, const std::string& name);

}  // namespace folder
