/*
 * Decides from header text alone whether a request names this server and whether its origin
 * matches that name. Both checks split their text with the same strict parser, and whatever it
 * cannot read is refused. Addresses are compared as parsed values in the host check, so different
 * spellings of one address match, while names are compared without regard to case.
 */
#include "server/host_check.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "server/client_key.h"
#include "server/http_types.h"

namespace server {

namespace {


// A Host or an origin's host part, split.
struct Authority {
    std::string_view name;  // without brackets
    std::optional<unsigned> port;
    bool bracketed = false;
};

bool IsDnsName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

// The whole text must be digits, five at most: "8080" gives 8080, while an empty text, "+80",
// "80x" and "65536" give nothing.
std::optional<unsigned> ParsePort(std::string_view text) {
    unsigned port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || text.size() > 5 || error != std::errc() || end != text.data() + text.size() || port > 65535) {
        return std::nullopt;
    }
    return port;
}

// Splits "[::1]:8080" into the name "::1", bracketed, and port 8080. "name:" is refused, since a
// colon must be followed by a port.
std::optional<Authority> SplitAuthority(std::string_view text) {
    Authority a;
    std::string_view rest;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        a.name = text.substr(1, close - 1);
        a.bracketed = true;
        if (!IsAddressText(a.name)) return std::nullopt;
        rest = text.substr(close + 1);
    } else {
        const auto colon = text.find(':');
        // More than one colon: an IPv6 address without its brackets.
        if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos)
            return std::nullopt;
        a.name = text.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
        if (!IsDnsName(a.name)) return std::nullopt;
    }
    if (a.name.empty()) return std::nullopt;
    if (!rest.empty()) {
        if (rest.front() != ':') return std::nullopt;
        a.port = ParsePort(rest.substr(1));
        if (!a.port) return std::nullopt;
    }
    return a;
}

std::optional<IpAddress> AddressOf(const Authority& a) {
    boost::system::error_code ec;
    const IpAddress address = boost::asio::ip::make_address(std::string(a.name), ec);
    if (ec || address.is_v6() != a.bracketed) return std::nullopt;
    return PlainAddress(address);
}

std::optional<IpAddress> AddressOf(std::string_view text) {
    boost::system::error_code ec;
    const IpAddress address = boost::asio::ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    return PlainAddress(address);
}

// Takes off one dot at most, so "localhost." equals "localhost" but "localhost.." does not.
std::string_view WithoutFinalDot(std::string_view name) {
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    return name;
}

}  // namespace

bool IsHostName(std::string_view name) { return AddressOf(name).has_value() || IsDnsName(WithoutFinalDot(name)); }

bool HostAllowed(const HostNames& hosts, std::string_view host, std::string_view local) {
    const auto authority = SplitAuthority(host);
    if (!authority) return false;
    // Bracketed text stays in this branch even when it fails to parse, so it is never compared as
    // a name. The port plays no part in either branch.
    if (authority->bracketed || AddressOf(*authority)) {
        const auto address = AddressOf(*authority);
        if (!address) return false;
        const auto here = AddressOf(local);
        if (here && (*address == *here || (address->is_loopback() && here->is_loopback()))) return true;
        return std::any_of(hosts.names.begin(), hosts.names.end(),
                           [&](const std::string& given) { return AddressOf(given) == address; });
    }
    const std::string_view name = WithoutFinalDot(authority->name);
    if (CaseBlindEqual(name, "localhost")) return true;
    return std::any_of(hosts.names.begin(), hosts.names.end(),
                       [&](const std::string& given) { return CaseBlindEqual(WithoutFinalDot(given), name); });
}

bool SameOrigin(std::string_view origin, std::string_view host, bool https) {
    const std::string_view scheme = https ? "https" : "http";
    const unsigned defaultPort = https ? 443 : 80;
    const auto separator = origin.find("://");
    // An origin without a scheme, such as the "null" browsers send for opaque origins, ends here.
    if (separator == std::string_view::npos || !CaseBlindEqual(origin.substr(0, separator), scheme)) return false;
    const auto from = SplitAuthority(origin.substr(separator + 3));
    const auto to = SplitAuthority(host);
    if (!from || !to) return false;
    return from->bracketed == to->bracketed && CaseBlindEqual(from->name, to->name) &&
           from->port.value_or(defaultPort) == to->port.value_or(defaultPort);
}

}  // namespace server
