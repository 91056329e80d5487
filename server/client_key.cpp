/*
 * Turns a connection's peer, or the address a proxy forwards for it, into the key a client is
 * counted under. IdentifyClient keys an ordinary peer directly; for a trusted proxy it hands over
 * to ForwardedClient, which takes the last list element through ParseAddress. Both ways end in
 * ClientKey, which works on the PlainAddress form, so an IPv4 address gets the same key in either
 * spelling.
 */
#include "server/client_key.h"

#include <algorithm>

#include "server/http_types.h"

namespace server {

namespace {

namespace ip = boost::asio::ip;

constexpr char kLoopbackKey[] = "loopback";

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<IpAddress> ParseAddress(std::string_view text) {
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    if (!IsAddressText(text)) return std::nullopt;
    boost::system::error_code ec;
    const IpAddress address = ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    return address;
}

// The last element of a comma-separated list, without spaces around it.
std::string_view LastElement(std::string_view list) {
    const auto comma = list.rfind(',');
    return TrimSpaces(comma == std::string_view::npos ? list : list.substr(comma + 1));
}

}  // namespace

bool IsAddressText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':';
    });
}

IpAddress PlainAddress(const IpAddress& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return ip::make_address_v4(ip::v4_mapped, address.to_v6());
    }
    return address;
}

std::string ClientKey(const IpAddress& address) {
    const IpAddress plain = PlainAddress(address);
    if (plain.is_loopback()) return kLoopbackKey;
    if (plain.is_v4()) return plain.to_string();
    auto bytes = plain.to_v6().to_bytes();
    // Clears the lower 64 bits, which differ within one /64: 2001:db8:1:2:3:4:5:6 becomes
    // "2001:db8:1:2::/64".
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return ip::address_v6(bytes).to_string() + "/64";
}

std::string ClientKey(std::string_view address) {
    const auto parsed = ParseAddress(address);
    return parsed ? ClientKey(*parsed) : std::string(address);
}

bool IsTrustedProxy(const TrustedProxies& proxies, const IpAddress& peer) {
    const IpAddress plain = PlainAddress(peer);
    return std::any_of(proxies.addresses.begin(), proxies.addresses.end(),
                       [&plain](const IpAddress& proxy) { return PlainAddress(proxy) == plain; });
}

std::optional<IpAddress> LastForwardedAddress(std::string_view forwardedFor) {
    const std::string_view last = LastElement(forwardedFor);
    if (last.empty()) return std::nullopt;
    return ParseAddress(last);
}

RequestClient IdentifyClient(const TrustedProxies& proxies, const IpAddress& peer, bool tls,
                             std::string_view forwardedFor, std::string_view forwardedProto) {
    // The forwarded values of any other peer are ignored, since a client can write such headers
    // itself.
    if (!IsTrustedProxy(proxies, peer)) {
        RequestClient client;
        client.https = tls;
        client.key = ClientKey(peer);
        return client;
    }
    return ForwardedClient(tls, forwardedFor, forwardedProto);
}

RequestClient ForwardedClient(bool tls, std::string_view forwardedFor, std::string_view forwardedProto) {
    RequestClient client;
    client.https = tls;
    // Without a readable address the key stays empty; the proxy's own address is not put in its
    // place.
    if (const auto forwarded = LastForwardedAddress(forwardedFor)) client.key = ClientKey(*forwarded);
    const std::string_view proto = LastElement(forwardedProto);
    // The proxy's word overrides `tls` in both directions; a missing or different value leaves it
    // as the connection had it.
    if (CaseBlindEqual(proto, "https")) client.https = true;
    if (CaseBlindEqual(proto, "http")) client.https = false;
    return client;
}

}  // namespace server
