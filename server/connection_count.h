// The connections' shares: the open connections in all and per client, and
// where each connection comes from. Connections open on one thread and
// close on many: the counts are under a mutex.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/app.h"
#include "server/client_key.h"

namespace server {

// What every connection shares: the routes, and the count of open
// connections in all and per client.
struct ServerState {
    ServerState(App& app, std::size_t maxLive, std::size_t maxPerClient)
        : app(app), maxLive(maxLive), maxPerClient(maxPerClient) {}

    App& app;
    bool tls = false;
    std::size_t maxLive = 0;       // beyond this a new connection is closed at once
    std::size_t maxPerClient = 0;  // the same for one client's connections
    std::mutex mutex;
    std::size_t live = 0;                                 // open connections
    std::unordered_map<std::string, std::size_t> liveOf;  // open connections per client
};

// Counts a new connection in, in all and against its client's share (none
// for a trusted proxy's connections, `client` empty, which carry many
// clients); false, counting nothing, when either is full.
bool CountIn(ServerState& state, const std::string& client);

// A connection counted in by CountIn, counted out once, when it is closed
// or goes.
class ConnectionCount {
public:
    ConnectionCount(ServerState& state, std::string client) : state_(state), client_(std::move(client)) {}
    ~ConnectionCount() { Release(); }
    ConnectionCount(const ConnectionCount&) = delete;
    ConnectionCount& operator=(const ConnectionCount&) = delete;

    void Release();

private:
    ServerState& state_;
    std::string client_;
    bool released_ = false;
};

// Where a connection comes from and goes to.
struct Ends {
    IpAddress peer;
    std::string local;
    std::string client;        // its key for the connection cap; empty for a trusted proxy
    bool proxySocket = false;  // came through the proxy's Unix socket (--listen-unix)
};

}  // namespace server
