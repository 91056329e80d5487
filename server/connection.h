// One client's connection (HTTP/1.1, or HTTPS): requests read with
// deadlines, handed to the routes, answers written, kept open for the next
// request. Each connection runs on a strand of its own, so the I/O threads
// serve many connections at once but one connection's steps one at a time.
// Answers come back from jobs on other threads; the connection is only ever
// destroyed on its strand (see Held).
#pragma once

#include <sys/socket.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "server/routes.h"
#include "server/security_headers.h"

namespace server {

namespace connection {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Strand = net::strand<net::io_context::executor_type>;

// A TLS handshake, and a whole request (including the wait for it on a
// connection kept open), must arrive within these; an answer, and each piece
// of a streamed one, must be taken.
constexpr auto kHandshakeTime = std::chrono::seconds(10);
constexpr auto kRequestTime = std::chrono::seconds(10);
constexpr auto kAnswerTime = std::chrono::seconds(30);
constexpr std::size_t kHeaderLimit = 8192;

}  // namespace connection

// What every connection shares: the routes, and the count of open
// connections in all and per client. Connections open on one thread and
// close on many: the counts are under a mutex.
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
inline bool CountIn(ServerState& state, const std::string& client) {
    const std::lock_guard<std::mutex> guard(state.mutex);
    if (state.live >= state.maxLive) return false;
    if (!client.empty()) {
        std::size_t& mine = state.liveOf[client];
        if (mine >= state.maxPerClient) {
            if (mine == 0) state.liveOf.erase(client);
            return false;
        }
        ++mine;
    }
    ++state.live;
    return true;
}

// A connection counted in by CountIn, counted out once, when it is closed
// or goes.
class ConnectionCount {
public:
    ConnectionCount(ServerState& state, std::string client) : state_(state), client_(std::move(client)) {}
    ~ConnectionCount() { Release(); }
    ConnectionCount(const ConnectionCount&) = delete;
    ConnectionCount& operator=(const ConnectionCount&) = delete;

    void Release() {
        if (released_) return;
        released_ = true;
        const std::lock_guard<std::mutex> guard(state_.mutex);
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
    bool proxySocket = false;  // came through the proxy's Unix socket (--listen-unix)
};

// A hold on a connection from a job on another thread (a reply waiting for
// a password check, a piece of a report being made). Whatever runs through
// it runs on the connection's strand, and every copy gives its hold back
// there, so whichever copy goes last, the connection ends on its strand,
// never on a pool's thread while its strand may be running.
template <class C>
class Held {
public:
    explicit Held(std::shared_ptr<C> c) : c_(std::move(c)) {}
    Held(const Held&) = default;
    Held(Held&&) noexcept = default;
    Held& operator=(const Held&) = delete;
    Held& operator=(Held&&) = delete;
    ~Held() {
        if (!c_ || c_->strand().running_in_this_thread()) return;
        const connection::Strand strand = c_->strand();
        connection::net::post(strand, [c = std::move(c_)] {});
    }

    // Runs `f(connection)` on the connection's strand: at once when this is
    // it, else later. The hold goes with it, so nothing is left to give
    // back: a reply is used once.
    template <class F>
    void Run(F f) && {
        const connection::Strand strand = c_->strand();
        connection::net::dispatch(strand, [c = std::move(c_), f = std::move(f)]() mutable { f(*c); });
    }

private:
    std::shared_ptr<C> c_;
};

template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
public:
    Connection(Stream stream, connection::Strand strand, ServerState& state, Ends ends)
        : stream_(std::move(stream)),
          strand_(std::move(strand)),
          state_(state),
          count_(state, ends.client),
          ends_(std::move(ends)) {}

    const connection::Strand& strand() const { return strand_; }

    void Start() {
        connection::net::dispatch(strand_, [self = this->shared_from_this()] { self->Begin(); });
    }

private:
    // The body of a streamed answer, while it is sent.
    struct Streaming {
        std::shared_ptr<BodyStream> body;
        bool chunked = true;  // else sent as it is, up to the end of the connection (HTTP/1.0)
        std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);
        std::string piece;    // being written
    };

    // A TLS stream is a layer over the connection; a plain one (TCP, or the
    // proxy's Unix socket) is the lowest layer itself.
    static constexpr bool kTls = !std::is_same_v<
        std::remove_cvref_t<decltype(connection::beast::get_lowest_layer(std::declval<Stream&>()))>, Stream>;

    // The connection under TLS, or the connection itself.
    auto& Tcp() { return connection::beast::get_lowest_layer(stream_); }

    void Begin() {
        using namespace connection;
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

    void ReadHead() {
        using namespace connection;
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

    // Every value of a header that may be sent in several fields, joined as
    // one list.
    static std::string AllValues(const connection::http::request_header<>& request, std::string_view name) {
        std::string joined;
        for (auto [it, end] = request.equal_range(connection::beast::string_view(name.data(), name.size()));
             it != end; ++it) {
            if (!joined.empty()) joined += ", ";
            joined += std::string(it->value());
        }
        return joined;
    }

    void OnHead(connection::beast::error_code ec) {
        using namespace connection;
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
        head_.ifMatch = std::string(request[http::field::if_match]);
        if (const auto length = parser_->content_length()) head_.contentLength = *length;
        head_.chunked = parser_->chunked();
        head_.peer = ends_.peer.to_string();
        head_.local = ends_.local;
        const RequestClient client =
            ends_.proxySocket
                ? ForwardedClient(kTls, AllValues(request, "X-Forwarded-For"), AllValues(request, "X-Forwarded-Proto"))
                : IdentifyClient(state_.app.proxies, ends_.peer, kTls, AllValues(request, "X-Forwarded-For"),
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
        using namespace connection;
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
    }

    void OnBody(connection::beast::error_code ec) {
        if (ec == connection::http::error::body_limit) return Send(StatusAnswer(admission_.oversizeStatus), true);
        if (ec) return Refuse(ec, 400);
        Dispatch(std::move(parser_->get().body()));
    }

    void Dispatch(std::string body) {
        Tcp().expires_never();
        // The routes may answer from a job on another thread: the answer
        // comes back to this connection's strand.
        Handle(state_.app, head_, admission_, std::move(body),
               [held = Held<Connection>(this->shared_from_this())](Response r) mutable {
                   std::move(held).Run([r = std::move(r)](Connection& c) mutable { c.Send(std::move(r), false); });
               });
    }

    // A request that could not be read: answered when it was a broken one,
    // dropped when the client went away or took too long.
    void Refuse(connection::beast::error_code ec, int status) {
        using namespace connection;
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::eof ||
            ec == net::error::connection_reset || ec == net::error::operation_aborted) {
            return Close();
        }
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow) status = 431;
        head_ = RequestHead{};
        Send(StatusAnswer(status), true);
    }

    void Send(Response r, bool close) {
        using namespace connection;
        AddSecurityHeaders(head_.Path(), r);
        if (r.stream) return SendStreamed(std::move(r), close);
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

    void OnSent(connection::beast::error_code ec) {
        response_.reset();
        body_ = std::string();
        if (ec || closeAfter_) return Close();
        ReadHead();
    }

    // A streamed answer: the head, then each piece once the one before it
    // went out, made by a job of the body's own; chunked, or to an HTTP/1.0
    // client as it is, the connection's end ending it.
    void SendStreamed(Response r, bool close) {
        using namespace connection;
        streaming_.emplace();
        streaming_->body = std::move(r.stream);
        streaming_->chunked = head_.version >= 11;
        auto& head = streamHead_.emplace(static_cast<http::status>(r.status), 11);
        for (auto& [name, value] : r.headers) head.insert(name, value);
        if (streaming_->chunked) head.chunked(true);
        closeAfter_ = close || r.close || !keepAlive_ || !streaming_->chunked;
        head.keep_alive(!closeAfter_);
        headWriter_.emplace(head);
        Tcp().expires_after(kAnswerTime);
        http::async_write_header(stream_, *headWriter_,
                                 [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                                     self->OnStreamedHead(ec);
                                 });
    }

    void OnStreamedHead(connection::beast::error_code ec) {
        headWriter_.reset();
        streamHead_.reset();
        if (ec) return Close();
        if (head_.method == connection::http::verb::head) return EndStreamed({});
        WatchPeer();
        MakePiece();
    }

    // While a streamed answer is made, a client that closes its end is seen
    // at once, not only when a write fails, so that the making stops. On a
    // plain connection only: under TLS a closing client sends data first.
    void WatchPeer() {
        using namespace connection;
        if constexpr (!kTls) {
            watching_ = true;
            Tcp().socket().async_wait(
                net::socket_base::wait_read,
                [self = this->shared_from_this(), gone = streaming_->gone](beast::error_code ec) {
                    if (ec) return;
                    char byte;
                    const ssize_t n =
                        ::recv(self->Tcp().socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
                    // Data is a next request sent ahead: nothing to see.
                    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                        gone->store(true);
                    }
                });
        }
    }

    // The answer being sent, for the log: its path, and the folder of its
    // class (a school's class has its address taken off the path).
    std::string WhatIsSent() const {
        const std::string path(head_.Path());
        return admission_.room == nullptr || admission_.room->shown.empty() ? path
                                                                            : path + " of " + admission_.room->shown;
    }

    void MakePiece() {
        std::shared_ptr<BodyStream> body = streaming_->body;
        body->Post([held = Held<Connection>(this->shared_from_this()), body, gone = streaming_->gone,
                    path = WhatIsSent()]() mutable {
            std::string piece;
            bool more = false;
            bool failed = false;
            try {
                more = body->Next(piece, *gone);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "numbo-server: %s was cut off: %s\n", path.c_str(), e.what());
                failed = true;
            }
            std::move(held).Run([piece = std::move(piece), more, failed](Connection& c) mutable {
                c.OnPiece(std::move(piece), more, failed);
            });
        });
    }

    void OnPiece(std::string piece, bool more, bool failed) {
        using namespace connection;
        // A failed answer is cut off: without its last chunk (or, for
        // HTTP/1.0, by the connection's end) the client sees it incomplete.
        if (failed || streaming_->gone->load()) {
            closeAfter_ = true;
            return EndStreamed(net::error::operation_aborted);
        }
        if (piece.empty()) return more ? MakePiece() : WriteLastChunk();
        streaming_->piece = std::move(piece);
        const auto sent = [self = this->shared_from_this(), more](beast::error_code ec, std::size_t) {
            if (ec) return self->EndStreamed(ec);
            if (more) return self->MakePiece();
            self->WriteLastChunk();
        };
        Tcp().expires_after(kAnswerTime);
        const net::const_buffer bytes(streaming_->piece.data(), streaming_->piece.size());
        if (streaming_->chunked) {
            net::async_write(stream_, http::make_chunk(bytes), sent);
        } else {
            net::async_write(stream_, bytes, sent);
        }
    }

    void WriteLastChunk() {
        using namespace connection;
        if (!streaming_->chunked) return EndStreamed({});
        Tcp().expires_after(kAnswerTime);
        net::async_write(stream_, http::make_chunk_last(),
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                             self->EndStreamed(ec);
                         });
    }

    void EndStreamed(connection::beast::error_code ec) {
        StopWatching();
        streaming_.reset();
        OnSent(ec);
    }

    void StopWatching() {
        if constexpr (!kTls) {
            if (!watching_) return;
            watching_ = false;
            // Nothing else waits on the socket between requests.
            connection::beast::error_code ignored;
            Tcp().socket().cancel(ignored);
        }
    }

    void Close() {
        using namespace connection;
        StopWatching();
        count_.Release();
        if constexpr (kTls) {
            Tcp().expires_after(std::chrono::seconds(2));
            stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
        } else {
            beast::error_code ignored;
            stream_.socket().shutdown(net::socket_base::shutdown_send, ignored);
        }
    }

    Stream stream_;
    connection::Strand strand_;
    ServerState& state_;
    ConnectionCount count_;
    Ends ends_;
    connection::beast::flat_buffer buffer_{16384};
    std::optional<connection::http::request_parser<connection::http::string_body>> parser_;
    RequestHead head_;
    Admission admission_;
    bool keepAlive_ = true;
    bool closeAfter_ = false;
    std::string body_;
    std::optional<connection::http::response<connection::http::span_body<const char>>> response_;
    std::optional<connection::http::response<connection::http::empty_body>> interim_;
    std::optional<connection::http::response<connection::http::empty_body>> streamHead_;
    std::optional<connection::http::response_serializer<connection::http::empty_body>> headWriter_;
    std::optional<Streaming> streaming_;
    bool watching_ = false;  // a wait for the client's end is pending (plain connections)
};

}  // namespace server
