// Who a request comes from, as every per-client limit (wrong passwords,
// the append budget, open connections) counts it. One machine can have many
// addresses cheaply: all of its loopback addresses, or a whole IPv6 /64 it
// was given. So a client is an IPv4 address, the loopback as one, or an
// IPv6 /64; an IPv4 address written as IPv6 (::ffff:a.b.c.d) is that IPv4
// address.
//
// Behind a reverse proxy every connection comes from the proxy. For requests
// whose peer is one of the trusted proxies, the client is the last address
// of X-Forwarded-For (the one the proxy itself added); such a request
// without a readable address there names no client and is refused.
#pragma once

#include <boost/asio/ip/address.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

using IpAddress = boost::asio::ip::address;

// The key a client is counted under.
std::string ClientKey(const IpAddress& address);
// The same for an address as text; text that is no address is its own key.
std::string ClientKey(std::string_view address);

// True when `text` holds only what an IP address from a client is written
// with: hex digits, '.' and ':'. The system's parser stops at a NUL byte and
// takes a zone ("%eth0") of any bytes, so "::1\0junk" and "::1%junk" would
// read as ::1.
bool IsAddressText(std::string_view text);

// The address with an IPv4 address written as IPv6 turned into IPv4.
IpAddress PlainAddress(const IpAddress& address);

struct TrustedProxies {
    std::vector<IpAddress> addresses;
};

bool IsTrustedProxy(const TrustedProxies& proxies, const IpAddress& peer);

// The last address of an X-Forwarded-For value (several header fields joined
// by commas): an IPv4 or IPv6 address, IPv6 also in brackets; none when the
// value is empty or its last element is not an address.
std::optional<IpAddress> LastForwardedAddress(std::string_view forwardedFor);

struct RequestClient {
    std::string key;     // empty: a trusted proxy named no client
    bool https = false;  // the client's own connection is HTTPS
};

// The client of a request that came over a connection from `peer`; `tls`
// tells whether that connection is HTTPS. A trusted proxy also tells, in
// X-Forwarded-Proto, whether the client reached it over HTTPS.
RequestClient IdentifyClient(const TrustedProxies& proxies, const IpAddress& peer, bool tls,
                             std::string_view forwardedFor, std::string_view forwardedProto);

// The client of a request that came from a trusted proxy, as it names it in
// X-Forwarded-For and X-Forwarded-Proto: for a trusted proxy's address above,
// and for every request through the proxy's Unix socket (--listen-unix).
RequestClient ForwardedClient(bool tls, std::string_view forwardedFor, std::string_view forwardedProto);

}  // namespace server
