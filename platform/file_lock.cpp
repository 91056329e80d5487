#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/files.h"

namespace pc::files {

namespace {

std::map<std::string, int> held;  // name -> open descriptor holding the lock

}  // namespace

LockAnswer LockFileHere(const std::string& name) {
    if (held.count(name) != 0) return LockAnswer::Held;
    const std::string path = Resolve(name);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return LockAnswer::NoLocking;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return heldElsewhere ? LockAnswer::Busy : LockAnswer::NoLocking;
    }
    held[name] = fd;
    return LockAnswer::Held;
}

void UnlockFileHere(const std::string& name) {
    const auto it = held.find(name);
    if (it == held.end()) return;
    ::close(it->second);
    held.erase(it);
}

}  // namespace pc::files
