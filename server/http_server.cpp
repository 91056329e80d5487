#include "server/http_server.h"

#include <sys/resource.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include "server/security_headers.h"

namespace server {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

// A TLS handshake, and a whole request (including the wait for it on a
// connection kept open), must arrive within these; an answer must be taken.
constexpr auto kHandshakeTime = std::chrono::seconds(10);
constexpr auto kRequestTime = std::chrono::seconds(10);
constexpr auto kAnswerTime = std::chrono::seconds(30);
constexpr std::size_t kHeaderLimit = 8192;
constexpr auto kTickEvery = std::chrono::seconds(5);

// TLS 1.2 suites offered: forward secret (ECDHE) and authenticated
// encryption (AES-GCM, ChaCha20-Poly1305) only. TLS 1.3 has no others.
constexpr char kTls12Ciphers[] =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// What every connection shares: the routes, and the count of open
// connections in all and per client.
struct ServerState {
    App& app;
    bool tls = false;
    std::size_t live = 0;      // open connections
    std::size_t maxLive = 0;   // beyond this a new connection is closed at once
    std::size_t maxPerClient = 0;  // the same for one client's connections
    std::unordered_map<std::string, std::size_t> liveOf;  // open connections per client
};

// An open connection, counted in all and against its client's share (none
// for a trusted proxy's connections, which carry many clients) until it is
// closed. That is on the connections' thread: the connection object itself
// may go later, where a worker drops the last copy of its reply.
class ConnectionCount {
public:
    ConnectionCount(ServerState& state, std::string client) : state_(state), client_(std::move(client)) {
        ++state_.live;
        if (!client_.empty()) ++state_.liveOf[client_];
    }
    ~ConnectionCount() { Release(); }
    ConnectionCount(const ConnectionCount&) = delete;
    ConnectionCount& operator=(const ConnectionCount&) = delete;

    void Release() {
        if (released_) return;
        released_ = true;
        --state_.live;
        if (client_.empty()) return;
        const auto it = state_.liveOf.find(client_);
        if (it != state_.liveOf.end() && --it->second == 0) state_.liveOf.erase(it);
    }

private:
    ServerState& state_;
    std::string client_;
    bool released_ = false;
};

// Where a connection comes from and goes to.
struct Ends {
    IpAddress peer;
    std::string local;
    std::string client;  // its key for the connection cap; empty for a trusted proxy
};

// Every value of a header that may be sent in several fields, joined as one
// list.
std::string AllValues(const http::request_header<>& request, std::string_view name) {
    std::string joined;
    for (auto [it, end] = request.equal_range(beast::string_view(name.data(), name.size())); it != end; ++it) {
        if (!joined.empty()) joined += ", ";
        joined += std::string(it->value());
    }
    return joined;
}

template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
public:
    Connection(Stream stream, ServerState& state, Ends ends)
        : stream_(std::move(stream)), state_(state), count_(state, ends.client), ends_(std::move(ends)) {}

    void Start() {
        if constexpr (kTls) {
            Tcp().expires_after(kHandshakeTime);
            stream_.async_handshake(ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code ec) {
                                        if (!ec) self->ReadHead();
                                    });
        } else {
            ReadHead();
        }
    }

private:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    // The TCP connection under TLS, or the connection itself.
    beast::tcp_stream& Tcp() { return beast::get_lowest_layer(stream_); }

    void ReadHead() {
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        // The parser would refuse a declared length beyond its limit while it
        // reads the head; the route's limit is set once the head is known.
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        Tcp().expires_after(kRequestTime);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                                    self->OnHead(ec);
                                });
    }

    void OnHead(beast::error_code ec) {
        if (ec) return Refuse(ec, 400);
        const auto& request = parser_->get();
        head_ = RequestHead{};
        head_.method = request.method();
        head_.version = request.version();
        head_.target = std::string(request.target());
        head_.hostFields = request.count(http::field::host);
        head_.host = std::string(request[http::field::host]);
        head_.hasOrigin = request.find(http::field::origin) != request.end();
        head_.origin = std::string(request[http::field::origin]);
        head_.cookie = std::string(request[http::field::cookie]);
        head_.acceptEncoding = std::string(request[http::field::accept_encoding]);
        head_.ifNoneMatch = std::string(request[http::field::if_none_match]);
        if (const auto length = parser_->content_length()) head_.contentLength = *length;
        head_.chunked = parser_->chunked();
        head_.peer = ends_.peer.to_string();
        head_.local = ends_.local;
        const RequestClient client =
            IdentifyClient(state_.app.proxies, ends_.peer, kTls, AllValues(request, "X-Forwarded-For"),
                           AllValues(request, "X-Forwarded-Proto"));
        head_.client = client.key;
        head_.https = client.https;
        keepAlive_ = request.keep_alive();

        admission_ = Admit(state_.app, head_);
        const bool hasBody = head_.chunked || head_.contentLength.value_or(0) > 0;
        if (admission_.answer) {
            // The body, if any, was not read: the connection cannot go on.
            return Send(std::move(*admission_.answer), hasBody);
        }
        if (!hasBody) return Dispatch(std::string());
        if (head_.contentLength.value_or(0) > admission_.bodyLimit || admission_.bodyLimit == 0) {
            return Send(StatusAnswer(admission_.oversizeStatus), true);
        }
        parser_->body_limit(admission_.bodyLimit);
        if (beast::iequals(request[http::field::expect], "100-continue")) {
            interim_.emplace(http::status::continue_, 11);
            return http::async_write(stream_, *interim_,
                                     [self = this->shared_from_this()](beast::error_code e, std::size_t) {
                                         if (!e) self->ReadBody();
                                     });
        }
        ReadBody();
    }

    void ReadBody() {
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
    }

    void OnBody(beast::error_code ec) {
        if (ec == http::error::body_limit) return Send(StatusAnswer(admission_.oversizeStatus), true);
        if (ec) return Refuse(ec, 400);
        Dispatch(std::move(parser_->get().body()));
    }

    void Dispatch(std::string body) {
        Tcp().expires_never();
        Handle(state_.app, head_, std::move(body),
               [self = this->shared_from_this()](Response r) { self->Send(std::move(r), false); });
    }

    // A request that could not be read: answered when it was a broken one,
    // dropped when the client went away or took too long.
    void Refuse(beast::error_code ec, int status) {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::eof ||
            ec == net::error::connection_reset || ec == net::error::operation_aborted) {
            return Close();
        }
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow) status = 431;
        head_ = RequestHead{};
        Send(StatusAnswer(status), true);
    }

    void Send(Response r, bool close) {
        AddSecurityHeaders(head_.Path(), r);
        const bool head = head_.method == http::verb::head;
        body_ = r.useShared ? std::string() : std::move(r.body);
        const std::string_view bytes = r.useShared ? r.sharedBody : std::string_view(body_);
        auto& response = response_.emplace(static_cast<http::status>(r.status), 11);
        for (auto& [name, value] : r.headers) response.insert(name, value);
        if (r.status != 204 && r.status != 304) response.content_length(bytes.size());
        if (!head && r.status != 204 && r.status != 304) {
            response.body() = beast::span<const char>(bytes.data(), bytes.size());
        }
        closeAfter_ = close || r.close || !keepAlive_;
        response.keep_alive(!closeAfter_);
        Tcp().expires_after(kAnswerTime);
        http::async_write(stream_, response, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            self->OnSent(ec);
        });
    }

    void OnSent(beast::error_code ec) {
        response_.reset();
        body_ = std::string();
        if (ec || closeAfter_) return Close();
        ReadHead();
    }

    void Close() {
        count_.Release();
        if constexpr (kTls) {
            Tcp().expires_after(std::chrono::seconds(2));
            stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
        } else {
            beast::error_code ignored;
            stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        }
    }

    Stream stream_;
    ServerState& state_;
    ConnectionCount count_;
    Ends ends_;
    beast::flat_buffer buffer_{16384};
    std::optional<http::request_parser<http::string_body>> parser_;
    RequestHead head_;
    Admission admission_;
    bool keepAlive_ = true;
    bool closeAfter_ = false;
    std::string body_;
    std::optional<http::response<http::span_body<const char>>> response_;
    std::optional<http::response<http::empty_body>> interim_;
};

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

struct Listener {
    net::io_context& io;
    tcp::acceptor acceptor;
    std::optional<ssl::context> tls;
    ServerState& state;
    net::steady_timer retry;
};

void Accept(Listener& listener) {
    listener.acceptor.async_accept([&listener](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !listener.acceptor.is_open()) return;
        if (ec) {
            // Out of files for a moment (too many connections): try again soon
            // rather than spin.
            listener.retry.expires_after(std::chrono::milliseconds(50));
            listener.retry.async_wait([&listener](beast::error_code e) {
                if (!e) Accept(listener);
            });
            return;
        }
        if (listener.state.live < listener.state.maxLive) {
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            Ends ends;
            const auto remote = socket.remote_endpoint(ignored);
            if (!ignored) ends.peer = remote.address();
            const auto here = socket.local_endpoint(ignored);
            if (!ignored) ends.local = here.address().to_string();
            if (!IsTrustedProxy(listener.state.app.proxies, ends.peer)) ends.client = ClientKey(ends.peer);
            const auto of = listener.state.liveOf.find(ends.client);
            if (!ends.client.empty() && of != listener.state.liveOf.end() &&
                of->second >= listener.state.maxPerClient) {
                // This client holds its share of connections: this one is
                // closed at once, unanswered, as those beyond the server's
                // own limit are.
                socket.close(ignored);
            } else if (listener.tls) {
                std::make_shared<Connection<beast::ssl_stream<beast::tcp_stream>>>(
                    beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *listener.tls),
                    listener.state, std::move(ends))
                    ->Start();
            } else {
                std::make_shared<Connection<beast::tcp_stream>>(beast::tcp_stream(std::move(socket)), listener.state,
                                                                std::move(ends))
                    ->Start();
            }
        }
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

}  // namespace

int Serve(App& app, const ListenSettings& settings) {
    // Declared before the I/O context: connections still waiting in it when it
    // goes count themselves off here.
    ServerState state{app, false, 0, RaiseFileLimit(), settings.maxClientConnections, {}};
    net::io_context io(1);

    std::optional<ssl::context> tls;
    if (!settings.tlsCertificate.empty()) {
        try {
            tls.emplace(ssl::context::tls_server);
            tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                             ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
            SSL_CTX_set_options(tls->native_handle(), SSL_OP_NO_RENEGOTIATION);
            if (SSL_CTX_set_cipher_list(tls->native_handle(), kTls12Ciphers) != 1) {
                throw boost::system::system_error(net::error::invalid_argument, "no usable TLS 1.2 cipher");
            }
            tls->use_certificate_chain_file(settings.tlsCertificate);
            tls->use_private_key_file(settings.tlsKey, ssl::context::pem);
        } catch (const boost::system::system_error& e) {
            std::fprintf(stderr, "numbo-server: cannot use the TLS certificate or key: %s\n", e.what());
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
    Listener listener{io, tcp::acceptor(io), std::move(tls), state, net::steady_timer(io)};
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
    app.post = [&io](std::function<void()> job) { net::post(io, std::move(job)); };
    Accept(listener);
    net::steady_timer ticker(io);
    TickEvery(ticker, app);

    // On SIGINT or SIGTERM: no new connections; what waits to be written is
    // written and answered, then the server ends.
    net::steady_timer ending(io);
    net::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](beast::error_code e, int) {
        if (e) return;
        beast::error_code ignored;
        listener.acceptor.close(ignored);
        ticker.cancel();
        listener.retry.cancel();
        app.writer->Stop();
        app.worker->Stop();
        ending.expires_after(std::chrono::milliseconds(200));
        ending.async_wait([&io](beast::error_code) { io.stop(); });
    });

    // Announced only now, when everything the server holds while it runs is
    // open: a SIGTERM right after this line already ends it in order.
    const auto bound = listener.acceptor.local_endpoint();
    const std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    std::printf("numbo-server: serving %s://%s:%u/\n", state.tls ? "https" : "http", host.c_str(),
                static_cast<unsigned>(bound.port()));
    std::fflush(stdout);
    io.run();
    app.post = [](std::function<void()>) {};
    return 0;
}

}  // namespace server
