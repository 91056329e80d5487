#include "setup/instance_lock.h"

#include "platform/backend.h"

namespace setup {

namespace {

bool held = false;

}  // namespace

// The host answers: a lock file beside the list on a desktop, the browser's
// own locks in the browser.
bool AcquireInstanceLock() {
    if (held) return true;
    const pc::LockAnswer answer = pc::Host().Lock(kLockFileName);
    held = answer == pc::LockAnswer::Held;
    return answer != pc::LockAnswer::Busy;
}

void ReleaseInstanceLock() {
    if (!held) return;
    pc::Host().Unlock(kLockFileName);
    held = false;
}

}  // namespace setup
