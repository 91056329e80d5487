#include "server/http_server.h"

#include <sys/resource.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "server/connection.h"
#include "server/live_feed.h"
#include "server/pools.h"
#include "server/progress_writer.h"
#include "server/routes.h"
#include "server/tls_context.h"
#include "server/unix_socket.h"

namespace server {

namespace {

namespace beast = boost::beast;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using connection::Strand;

constexpr auto kTickEvery = std::chrono::seconds(5);

// A school's classes flush their Progress files side by side, this many at
// once: a flush mostly waits for the disk.
constexpr int kSchoolAppendThreads = 8;

// Threads that serve the connections: one a core, at least two (so that a
// thread held up by a slow step never stops the others) and at most eight.
unsigned IoThreads() { return std::clamp(std::thread::hardware_concurrency(), 2u, 8u); }

// Open files allowed: as many as the system lets this user have, for
// connections; a few hundred stay free for the folder's files.
std::size_t RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1000;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        (void)setrlimit(RLIMIT_NOFILE, &limit);
        (void)getrlimit(RLIMIT_NOFILE, &limit);
    }
    const rlim_t usable = limit.rlim_cur == RLIM_INFINITY ? 1 << 20 : limit.rlim_cur;
    return usable > 300 ? static_cast<std::size_t>(usable - 200) : 100;
}

// The listening socket and what goes with it, all on one strand of their
// own: accepting, the retry after a failed accept, the tick, the signals.
// `Protocol` is TCP, or a Unix socket for the proxy (--listen-unix).
template <class Protocol>
struct Listener {
    net::io_context& io;
    Strand strand;
    typename Protocol::acceptor acceptor;
    std::optional<ssl::context> tls;
    ServerState& state;
    net::steady_timer retry;
};

using connection::UnixSocket;

// A connection from the network: its client is its peer, or for a trusted
// proxy the client it names.
void StartConnectionOf(Listener<tcp>& listener, Strand strand, tcp::socket socket) {
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    Ends ends;
    const auto remote = socket.remote_endpoint(ignored);
    if (!ignored) ends.peer = remote.address();
    const auto here = socket.local_endpoint(ignored);
    if (!ignored) ends.local = here.address().to_string();
    if (!IsTrustedProxy(listener.state.app.proxies, ends.peer)) ends.client = ClientKey(ends.peer);
    if (!CountIn(listener.state, ends.client)) {
        // Beyond the server's limit, or this client holds its share of
        // connections: this one is closed at once, unanswered.
        socket.close(ignored);
    } else if (listener.tls) {
        StartConnection(std::move(socket), *listener.tls, strand, listener.state, std::move(ends));
    } else {
        StartConnection(std::move(socket), strand, listener.state, std::move(ends));
    }
}

// A connection through the proxy's socket: the proxy's, plain HTTP, its
// clients named by X-Forwarded-For and, like a trusted proxy's, not capped
// as one client's.
void StartConnectionOf(Listener<UnixSocket>& listener, Strand strand, UnixSocket::socket socket) {
    Ends ends;
    ends.proxySocket = true;
    if (!CountIn(listener.state, ends.client)) {
        beast::error_code ignored;
        socket.close(ignored);
        return;
    }
    StartConnection(std::move(socket), strand, listener.state, std::move(ends));
}

template <class Protocol>
void Accept(Listener<Protocol>& listener) {
    // Each connection gets a strand of its own, its socket's executor.
    Strand strand = net::make_strand(listener.io);
    listener.acceptor.async_accept(strand,
                                   [&listener, strand](beast::error_code ec, typename Protocol::socket socket) {
                                       if (ec == net::error::operation_aborted || !listener.acceptor.is_open())
                                           return;
                                       if (ec) {
                                           // Out of files for a moment (too many connections): try again
                                           // soon rather than spin.
                                           listener.retry.expires_after(std::chrono::milliseconds(50));
                                           listener.retry.async_wait([&listener](beast::error_code e) {
                                               if (!e) Accept(listener);
                                           });
                                           return;
                                       }
                                       StartConnectionOf(listener, strand, std::move(socket));
                                       Accept(listener);
                                   });
}

void TickEvery(net::steady_timer& timer, App& app) {
    timer.expires_after(kTickEvery);
    timer.async_wait([&timer, &app](beast::error_code ec) {
        if (ec) return;
        Tick(app);
        TickEvery(timer, app);
    });
}

void TickLiveEvery(net::steady_timer& timer, App& app) {
    timer.expires_after(kLiveTick);
    timer.async_wait([&timer, &app](beast::error_code ec) {
        if (ec) return;
        TickLive(app.classes);
        TickLiveEvery(timer, app);
    });
}

}  // namespace

namespace {

// Serves on the listener until SIGINT or SIGTERM, once it listens; `serving`
// is the line that says where.
template <class Protocol>
int Run(App& app, net::io_context& io, unsigned threads, Listener<Protocol>& listener, const std::string& serving) {
    // Declared after the I/O context: jobs still waiting in the pools when
    // they go hold connections, which must go before the context they use.
    Pools pools(app.classes.school ? kSchoolAppendThreads : 1);
    app.pools = &pools;
    StartWriting(app.classes, pools.appends.get_executor());
    Accept(listener);
    net::steady_timer ticker(listener.strand);
    TickEvery(ticker, app);
    net::steady_timer liveTicker(listener.strand);
    TickLiveEvery(liveTicker, app);

    // On SIGINT or SIGTERM: no new connections; what waits to be written is
    // written and answered, then the server ends. (The other I/O threads
    // send the answers while this one waits for the writing.)
    net::steady_timer ending(listener.strand);
    net::signal_set signals(listener.strand, SIGINT, SIGTERM);
    signals.async_wait([&](beast::error_code e, int) {
        if (e) return;
        beast::error_code ignored;
        listener.acceptor.close(ignored);
        ticker.cancel();
        liveTicker.cancel();
        EndLive(app.classes);
        listener.retry.cancel();
        pools.FinishFiles();
        ending.expires_after(std::chrono::milliseconds(200));
        ending.async_wait([&io](beast::error_code) { io.stop(); });
    });

    // Announced only now, when everything the server holds while it runs is
    // open: a SIGTERM right after this line already ends it in order.
    std::printf("%s\n", serving.c_str());
    std::fflush(stdout);
    std::vector<std::thread> others;
    for (unsigned i = 1; i < threads; ++i) others.emplace_back([&io] { io.run(); });
    io.run();
    for (std::thread& t : others) t.join();
    DropLive(app.classes);
    pools.StopReports();
    StopWriting(app.classes);
    app.pools = nullptr;
    return 0;
}

}  // namespace

int Serve(App& app, const ListenSettings& settings) {
    // Declared before the I/O context: connections still waiting in it when it
    // goes count themselves off here.
    ServerState state(app, RaiseFileLimit(), settings.maxClientConnections);
    const unsigned threads = IoThreads();
    net::io_context io(static_cast<int>(threads));
    const Strand control = net::make_strand(io);

    if (!settings.unixSocket.path.empty()) {
        const UnixListening made = ListenOnUnixSocket(settings.unixSocket);
        if (made.fd < 0) {
            std::fprintf(stderr, "numbo-server: %s\n", made.error.c_str());
            return 1;
        }
        Listener<UnixSocket> listener{io,           control, UnixSocket::acceptor(control),
                                      std::nullopt, state,   net::steady_timer(control)};
        beast::error_code ec;
        listener.acceptor.assign(UnixSocket(), made.fd, ec);
        if (ec) {
            std::fprintf(stderr, "numbo-server: cannot listen on %s: %s\n", settings.unixSocket.path.c_str(),
                         ec.message().c_str());
            RemoveUnixSocket(settings.unixSocket.path, made);
            return 1;
        }
        // nginx's spelling of the address, as its proxy_pass takes it.
        const int status = Run(app, io, threads, listener,
                               "numbo-server: serving http://unix:" + settings.unixSocket.path + ":/");
        RemoveUnixSocket(settings.unixSocket.path, made);
        return status;
    }

    std::optional<ssl::context> tls;
    if (!settings.tlsCertificate.empty()) {
        std::string problem;
        tls = MakeTlsContext(settings.tlsCertificate, settings.tlsKey, &problem);
        if (!tls) {
            std::fprintf(stderr, "numbo-server: %s\n", problem.c_str());
            return 1;
        }
        state.tls = true;
    }

    beast::error_code ec;
    const auto address = net::ip::make_address(settings.address, ec);
    if (ec) {
        std::fprintf(stderr, "numbo-server: '%s' is not an IP address\n", settings.address.c_str());
        return 1;
    }
    Listener<tcp> listener{io, control, tcp::acceptor(control), std::move(tls), state, net::steady_timer(control)};
    const tcp::endpoint endpoint(address, settings.port);
    listener.acceptor.open(endpoint.protocol(), ec);
    if (!ec) listener.acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) listener.acceptor.bind(endpoint, ec);
    if (!ec) listener.acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        std::fprintf(stderr, "numbo-server: cannot listen on %s port %u: %s\n", settings.address.c_str(),
                     settings.port, ec.message().c_str());
        return 1;
    }
    const auto bound = listener.acceptor.local_endpoint();
    const std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    return Run(app, io, threads, listener,
               std::string("numbo-server: serving ") + (state.tls ? "https" : "http") + "://" + host + ":" +
                   std::to_string(bound.port()) + "/");
}

}  // namespace server
