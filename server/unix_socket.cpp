#include "server/unix_socket.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

namespace server {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// The group's id, by name or number; false when there is no such group.
bool GroupId(const std::string& name, gid_t* id) {
    unsigned long number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (error == std::errc() && end == name.data() + name.size()) {
        *id = static_cast<gid_t>(number);
        return true;
    }
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return false;
    }
    *id = found->gr_gid;
    return true;
}

// True when a server answers connections at the socket `address`.
bool SomeoneListens(const sockaddr_un& address) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    const bool answered = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return answered;
}

}  // namespace

UnixListening ListenOnUnixSocket(const UnixSocketSettings& settings) {
    UnixListening result;
    const std::string& path = settings.path;
    auto fail = [&](std::string message) {
        if (result.fd >= 0) ::close(result.fd);
        result.fd = -1;
        result.error = std::move(message);
        return result;
    };
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return fail("the socket path " + path + " is too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    gid_t group = ::getegid();
    if (!settings.group.empty() && !GroupId(settings.group, &group)) {
        return fail("there is no group " + settings.group + " (--unix-group)");
    }

    struct stat there {};
    if (::lstat(path.c_str(), &there) == 0) {
        if (!S_ISSOCK(there.st_mode)) return fail(path + " is there and is no socket: it is left as it is");
        if (SomeoneListens(address)) return fail("another server listens on " + path);
        // Left by a server that ended without removing it.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            return fail("cannot replace the old socket " + path + ": " + Reason(errno));
        }
    } else if (errno != ENOENT) {
        return fail("cannot make the socket " + path + ": " + Reason(errno));
    }

    result.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (result.fd < 0) return fail("cannot make a Unix socket: " + Reason(errno));
    // Made with no permission for others, so that nobody connects before the
    // group and mode are set. The server is one thread still: the umask is
    // nobody else's meanwhile.
    const mode_t saved = ::umask(0177);
    const int bound = ::bind(result.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(saved);
    if (bound != 0) return fail("cannot make the socket " + path + ": " + Reason(bindError));
    if (::lstat(path.c_str(), &there) != 0 || !S_ISSOCK(there.st_mode)) {
        return fail("the socket " + path + " went as it was made");
    }
    result.device = there.st_dev;
    result.inode = there.st_ino;
    if (there.st_gid != group && ::lchown(path.c_str(), static_cast<uid_t>(-1), group) != 0) {
        const int error = errno;
        RemoveUnixSocket(path, result);
        return fail("cannot give the socket " + path + " the group " + settings.group + ": " + Reason(error) +
                    " (the server's user must be in that group)");
    }
    if (::chmod(path.c_str(), static_cast<mode_t>(settings.mode)) != 0) {
        const int error = errno;
        RemoveUnixSocket(path, result);
        return fail("cannot set the mode of the socket " + path + ": " + Reason(error));
    }
    if (::listen(result.fd, SOMAXCONN) != 0) {
        const int error = errno;
        RemoveUnixSocket(path, result);
        return fail("cannot listen on " + path + ": " + Reason(error));
    }
    return result;
}

void RemoveUnixSocket(const std::string& path, const UnixListening& made) {
    struct stat there {};
    if (::lstat(path.c_str(), &there) == 0 && S_ISSOCK(there.st_mode) && there.st_dev == made.device &&
        there.st_ino == made.inode) {
        ::unlink(path.c_str());
    }
}

}  // namespace server
