// The connections: HTTP/1.1 (and HTTPS) through Boost.Beast, served by a few
// threads (one a core, 2 to 8), each connection on a strand of its own. Each
// connection costs a small buffer and a timer rather than a thread, and
// every request must arrive whole within a deadline, so thousands of slow or
// half-sent requests neither hold the server up nor stay open for long. The
// slow work runs in the pools of server/pools.h, made here.
#pragma once

#include <cstddef>
#include <string>

#include "server/app.h"
#include "server/unix_socket.h"

namespace server {

struct ListenSettings {
    std::string address = "127.0.0.1";
    unsigned short port = 8080;  // 0: any free port
    std::string tlsCertificate;  // PEM files; both empty for plain HTTP
    std::string tlsKey;
    // Open connections of one client; beyond it a new one is closed at once.
    std::size_t maxClientConnections = 256;
    // A path: listen there, for the proxy, instead of the address and port.
    UnixSocketSettings unixSocket;
};

// Serves until SIGINT or SIGTERM; the address goes to stdout as
// "numbo-server: serving http://ADDRESS:PORT/" (for a Unix socket
// "numbo-server: serving http://unix:PATH:/"; the socket is removed at the end). Sets `app.pools` and the
// Progress writers while it serves. Returns the exit status (1 when it cannot
// listen or load the TLS files).
int Serve(App& app, const ListenSettings& settings);

}  // namespace server
