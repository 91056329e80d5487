#include "setup/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files.h"

namespace setup {

namespace {

int lockFd = -1;

}  // namespace

bool AcquireInstanceLock() {
    if (lockFd >= 0) return true;
    const std::string name = pc::files::Resolve(kLockFileName);
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return !heldElsewhere;
    }
    lockFd = fd;
    return true;
}

void ReleaseInstanceLock() {
    if (lockFd < 0) return;
    ::close(lockFd);
    lockFd = -1;
}

}  // namespace setup
