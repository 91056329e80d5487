// One editor at a time per folder: an advisory lock on "numbo.lck" beside
// "numbo.cfg". The system drops the lock when the program ends in any way, so
// a crash never leaves the list locked.
#pragma once

namespace setup {

inline constexpr char kLockFileName[] = "numbo.lck";

// True when this program now holds the lock (or the folder allows no lock
// file at all, so nobody can write there); false when another program holds it.
bool AcquireInstanceLock();
void ReleaseInstanceLock();

}  // namespace setup
