// The Unix socket a reverse proxy on the same machine connects through
// (--listen-unix). Whoever can connect to it is taken for the proxy, so the
// socket is made with no permission for anyone but the server's user, then
// given its group and mode: only users the admin chose (the proxy's) get in.
// Loopback addresses offer no such choice: every local program can connect.
#pragma once

#include <sys/types.h>

#include <string>

namespace server {

struct UnixSocketSettings {
    std::string path;
    unsigned mode = 0660;
    std::string group;  // a group's name or number; empty: the server's own
};

struct UnixListening {
    int fd = -1;        // listening; -1 on failure
    std::string error;  // what went wrong, in plain words, naming the path
    dev_t device = 0;   // the socket file made, to be removed at the end
    ino_t inode = 0;
};

// Makes the socket file and listens on it. A socket left at the path by a
// server that ended is replaced; one that a running server listens on, or
// anything else at the path, is refused and left alone.
UnixListening ListenOnUnixSocket(const UnixSocketSettings& settings);

// Removes the socket file at `path` if it is still the one that was made.
void RemoveUnixSocket(const std::string& path, const UnixListening& made);

}  // namespace server
