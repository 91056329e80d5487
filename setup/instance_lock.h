// One editor at a time per folder: the host's exclusive lock on "numbo.lck"
// (on a desktop an advisory lock on that file beside "numbo.cfg"). The lock
// goes when the program ends in any way, so a crash never leaves the list
// locked.
#pragma once

#include "profile/roster_file.h"

namespace setup {

using profile::kLockFileName;

// True when this program now holds the lock (or the folder allows no lock
// file at all, so nobody can write there); false when another program holds it.
bool AcquireInstanceLock();
void ReleaseInstanceLock();

}  // namespace setup
