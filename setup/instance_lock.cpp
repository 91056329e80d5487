#include "setup/instance_lock.h"

#include "platform/files.h"

namespace setup {

namespace {

bool held = false;

}  // namespace

// The host answers: a lock file beside the list on a desktop, the browser's
// own locks in the browser.
bool AcquireInstanceLock() {
    if (held) return true;
    const pc::LockAnswer answer = pc::files::LockName(kLockFileName);
    held = answer == pc::LockAnswer::Held;
    return answer != pc::LockAnswer::Busy;
}

void ReleaseInstanceLock() {
    if (!held) return;
    pc::files::UnlockName(kLockFileName);
    held = false;
}

}  // namespace setup
