// One client's connection (HTTP/1.1, or HTTPS): requests read with
// deadlines, handed to the routes, answers written, kept open for the next
// request. Each connection runs on a strand of its own, so the I/O threads
// serve many connections at once but one connection's steps one at a time.
// Answers come back from jobs on other threads; the connection is only ever
// destroyed on its strand (see Held).
#include "server/connection.h"

#include <sys/socket.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "server/held.h"
#include "server/routes.h"
#include "server/security_headers.h"

namespace server {

namespace connection {

namespace http = beast::http;

// A TLS handshake, and a whole request (including the wait for it on a
// connection kept open), must arrive within these; an answer, and each piece
// of a streamed one, must be taken.
constexpr auto kHandshakeTime = std::chrono::seconds(10);
constexpr auto kRequestTime = std::chrono::seconds(10);
constexpr auto kAnswerTime = std::chrono::seconds(30);
constexpr std::size_t kHeaderLimit = 8192;

}  // namespace connection

namespace {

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
        std::string piece;  // being written
    };

    // A TLS stream is a layer over the connection; a plain one (TCP, or the
    // proxy's Unix socket) is the lowest layer itself.
    static constexpr bool kTls =
        !std::is_same_v<std::remove_cvref_t<decltype(connection::beast::get_lowest_layer(std::declval<Stream&>()))>,
                        Stream>;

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
        const RequestClient client = ends_.proxySocket ? ForwardedClient(kTls, AllValues(request, "X-Forwarded-For"),
                                                                         AllValues(request, "X-Forwarded-Proto"))
                                                       : IdentifyClient(state_.app.proxies, ends_.peer, kTls,
                                                                        AllValues(request, "X-Forwarded-For"),
                                                                        AllValues(request, "X-Forwarded-Proto"));
        head_.client = client.key;
        head_.https = client.https;
        keepAlive_ = request.keep_alive();

        if (auto refused = CheckHead(state_.app, head_)) {
            // The body, if any, was not read: the connection cannot go on.
            return Send(std::move(*refused), HasBody());
        }
        // A class first asked for is opened by a job: this connection waits
        // for it without holding its thread, and goes on on its strand.
        PlaceRequest(state_.app.classes, head_, ClassJobsOf(state_.app),
                     [held = Held<Connection>(this->shared_from_this())](Placing placing) mutable {
                         std::move(held).Run([placing = std::move(placing)](Connection& c) mutable {
                             c.OnPlaced(std::move(placing));
                         });
                     });
    }

    bool HasBody() const { return head_.chunked || head_.contentLength.value_or(0) > 0; }

    void OnPlaced(Placing placing) {
        using namespace connection;
        admission_ = Admit(state_.app, head_, std::move(placing));
        const bool hasBody = HasBody();
        if (admission_.answer) {
            // The body, if any, was not read: the connection cannot go on.
            return Send(std::move(*admission_.answer), hasBody);
        }
        if (!hasBody) return Dispatch(std::string());
        if (head_.contentLength.value_or(0) > admission_.bodyLimit || admission_.bodyLimit == 0) {
            return Send(StatusAnswer(admission_.oversizeStatus), true);
        }
        parser_->body_limit(admission_.bodyLimit);
        const beast::string_view expect = parser_->get()[http::field::expect];
        if (CaseBlindEqual(std::string_view(expect.data(), expect.size()), "100-continue")) {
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
        http::async_write(stream_, response,
                          [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnSent(ec); });
    }

    void OnSent(connection::beast::error_code ec) {
        response_.reset();
        body_ = std::string();
        // The class it was for is no longer held by this connection.
        admission_ = Admission{};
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
            Tcp().socket().async_wait(net::socket_base::wait_read, [self = this->shared_from_this(),
                                                                    gone = streaming_->gone](beast::error_code ec) {
                if (ec) return;
                char byte;
                const ssize_t n = ::recv(self->Tcp().socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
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

}  // namespace

void StartConnection(connection::tcp::socket socket, connection::Strand strand, ServerState& state, Ends ends) {
    std::make_shared<Connection<connection::beast::tcp_stream>>(connection::beast::tcp_stream(std::move(socket)),
                                                                std::move(strand), state, std::move(ends))
        ->Start();
}

void StartConnection(connection::tcp::socket socket, connection::ssl::context& tls, connection::Strand strand,
                     ServerState& state, Ends ends) {
    using Tls = connection::beast::ssl_stream<connection::beast::tcp_stream>;
    std::make_shared<Connection<Tls>>(Tls(connection::beast::tcp_stream(std::move(socket)), tls), std::move(strand),
                                      state, std::move(ends))
        ->Start();
}

void StartConnection(connection::UnixSocket::socket socket, connection::Strand strand, ServerState& state,
                     Ends ends) {
    using Plain = connection::beast::basic_stream<connection::UnixSocket>;
    std::make_shared<Connection<Plain>>(Plain(std::move(socket)), std::move(strand), state, std::move(ends))->Start();
}

}  // namespace server
