// The clients' connections, HTTP/1.1 or HTTPS, each on a strand of its own
// (server/connection.cpp): requests read with deadlines, handed to the
// routes, answers written, kept open for the next request.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/ssl.hpp>

#include "server/connection_count.h"

namespace server {

namespace connection {

namespace beast = boost::beast;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using UnixSocket = net::local::stream_protocol;
using Strand = net::strand<net::io_context::executor_type>;

}  // namespace connection

// Serves a connection counted in (CountIn) on `strand`, its socket's executor;
// with TLS, after the handshake.
void StartConnection(connection::tcp::socket socket, connection::Strand strand, ServerState& state, Ends ends);
void StartConnection(connection::tcp::socket socket, connection::ssl::context& tls, connection::Strand strand,
                     ServerState& state, Ends ends);
// A connection through the proxy's Unix socket (--listen-unix): plain HTTP.
void StartConnection(connection::UnixSocket::socket socket, connection::Strand strand, ServerState& state, Ends ends);

}  // namespace server
