// Fuzzes the classroom server's readers of request headers. The first byte
// picks the reader; the rest is the header's value as a client sent it, and
// the same bytes also steer a well-formed value built piece by piece, whose
// meaning is known. What must hold, beyond no crash:
//   0 X-Forwarded-For: only the last element names the client; a client key
//     is canonical (one key for every spelling of an address, and a key read
//     as an address is itself);
//   1 Host and Origin: an accepted Host names this server in plain bytes; a
//     name given with --host is accepted in every spelling a browser sends,
//     and a longer name is not; a page's Origin matches its own Host, and
//     only over its own scheme;
//   2 Cookie: exactly the values of the pairs named numbo_session, each a
//     piece of the header; a session's token finds its session, nothing
//     else does;
//   3 If-None-Match: a match only when the entity tag or "*" is named;
//   4 Accept-Encoding: gzip exactly when the first gzip (else the first "*")
//     has no weight of zero, wherever it stands in the list;
//   5 ?page=: an id is 32 lower-case hex digits, and every such id is read
//     back.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "server/client_key.h"
#include "server/host_check.h"
#include "server/http_types.h"
#include "server/page_id.h"
#include "server/sessions.h"
#include "server/web_files.h"

namespace {

namespace ip = boost::asio::ip;
using server::IpAddress;

// Changes only the ASCII letters A to Z, whatever the locale, so bytes beyond ASCII come back as
// they were. The checks use it to compute expected results without the server's own case-blind
// comparison.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Cuts spaces and tabs from both ends, but no other white space. The result points into the
// argument, so a caller that trims its own string has to copy the result before it overwrites that
// string.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Optional white space, as a client may put it between list elements.
std::string Ows(FuzzedDataProvider& in) {
    // The empty string stands twice, which gives "no space" two of the six choices. Once the input
    // is used up the provider returns the lowest index, so a short input simply gets no spaces.
    static constexpr const char* kSpaces[] = {"", "", " ", "\t", "  ", " \t"};
    return kSpaces[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kSpaces) - 1)];
}

// Takes the array by reference so that its length N is deduced and the index stays within 0 to N -
// 1. It returns a reference into the array, and the first choice when the input has run out.
template <typename T, std::size_t N>
const T& Pick(FuzzedDataProvider& in, const T (&choices)[N]) {
    return choices[in.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
}

// The two halves of an input at its first LF (the second empty without one).
std::pair<std::string_view, std::string_view> Halves(std::string_view text) {
    // Only the first LF divides: "a\nb\nc" gives "a" and "b\nc", so the second half may still hold
    // line ends.
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) return {text, {}};
    return {text.substr(0, lf), text.substr(lf + 1)};
}

// ---- 0: X-Forwarded-For and client keys ----

// A key as ClientKey makes them: "loopback", an IPv4 address in its one
// spelling, or the first half of an IPv6 address (the rest zero) in its one
// spelling and "/64".
bool IsCanonicalKey(const std::string& key) {
    if (key == "loopback") return true;
    boost::system::error_code ec;
    // The length test keeps the subtraction from going below zero, and sends a bare "/64" to the
    // IPv4 parser below, which refuses it.
    if (key.size() > 3 && key.compare(key.size() - 3, 3, "/64") == 0) {
        const std::string prefix = key.substr(0, key.size() - 3);
        const ip::address_v6 a = ip::make_address_v6(prefix, ec);
        // Parsing and printing again must give the same text, which rejects capitals and zeros
        // written out. An IPv4-mapped prefix is refused because such an address has to have the
        // IPv4 form of key, or one client would have two.
        if (ec || a.to_string() != prefix || a.is_v4_mapped() || a.scope_id() != 0) return false;
        const auto bytes = a.to_bytes();
        // Bytes 8 to 15 are the half of the address outside the /64: "2001:db8::/64" passes, while
        // "2001:db8::5/64" fails on its last byte.
        return std::all_of(bytes.begin() + 8, bytes.end(), [](unsigned char b) { return b == 0; });
    }
    const ip::address_v4 a = ip::make_address_v4(key, ec);
    return !ec && a.to_string() == key && !a.is_loopback();
}

IpAddress AddressFrom(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) {
        ip::address_v4::bytes_type b{};
        for (auto& x : b) x = in.ConsumeIntegral<unsigned char>();
        return ip::address_v4(b);
    }
    ip::address_v6::bytes_type b{};
    for (auto& x : b) x = in.ConsumeIntegral<unsigned char>();
    return ip::address_v6(b);
}

void ForwardedFor(std::string_view raw, FuzzedDataProvider& in) {
    const server::TrustedProxies proxies{{ip::make_address("192.0.2.1")}};
    // The same proxy as in the list, but in its IPv4-mapped spelling, so the list must be matched
    // by address and not by spelling.
    const IpAddress proxy = ip::make_address("::ffff:192.0.2.1");
    const IpAddress stranger = ip::make_address("198.51.100.5");
    // One input carries both headers: the bytes before the first LF are X-Forwarded-For, the rest
    // X-Forwarded-Proto.
    const auto [forwardedFor, forwardedProto] = Halves(raw);

    const std::optional<IpAddress> last = server::LastForwardedAddress(forwardedFor);
    const std::size_t comma = forwardedFor.rfind(',');
    // Reading just the text after the last comma must give the same answer as reading the whole
    // header. This also holds when that last element is no address: an earlier good one must not
    // step in for it.
    if (comma != std::string_view::npos && server::LastForwardedAddress(forwardedFor.substr(comma + 1)) != last) {
        fuzz::Broken("an element before the last one of X-Forwarded-For named the client");
    }
    for (const bool tls : {false, true}) {
        const server::RequestClient client = server::IdentifyClient(proxies, proxy, tls, forwardedFor,
                                                                    forwardedProto);
        // When the last element is no address the key must be empty, not the proxy's own key.
        if (client.key != (last ? server::ClientKey(*last) : std::string())) {
            fuzz::Broken("a trusted proxy's client is not the last address of X-Forwarded-For");
        }
        // Besides having the canonical form, a key must be a fixed point: passing it through
        // ClientKey again gives the same text.
        if (!client.key.empty() && (!IsCanonicalKey(client.key) || server::ClientKey(client.key) != client.key)) {
            fuzz::Broken("a client key is not canonical");
        }
        // Takes the last element of the list, or the whole text when there is no comma, as the
        // address check does for X-Forwarded-For.
        const std::string_view proto = Trim(forwardedProto.substr(
            forwardedProto.rfind(',') == std::string_view::npos ? 0 : forwardedProto.rfind(',') + 1));
        // The last element decides when it is "https" or "http" in any case; with anything else
        // the connection's own TLS state stands. So "https, http" over TLS counts as plain http,
        // and an empty header over TLS as https.
        const bool https = server::CaseBlindEqual(proto, "https") || (tls && !server::CaseBlindEqual(proto, "http"));
        if (client.https != https) fuzz::Broken("X-Forwarded-Proto was read wrongly");
        const server::RequestClient direct = server::IdentifyClient(proxies, stranger, tls, forwardedFor,
                                                                    forwardedProto);
        // A peer outside the proxy list keeps its own address and TLS state, whatever both headers
        // say.
        if (direct.key != "198.51.100.5" || direct.https != tls)
            fuzz::Broken("a client that is no proxy named another");
    }

    // An address in any of its spellings, after whatever the client put in
    // front, is the client; the rest of an IPv6 /64 is the same client.
    const IpAddress address = AddressFrom(in);
    const std::string key = server::ClientKey(address);
    if (!IsCanonicalKey(key)) fuzz::Broken("the key of an address is not canonical");
    std::vector<std::string> spellings = {address.to_string()};
    if (address.is_v4()) {
        spellings.push_back("::ffff:" + address.to_string());
        spellings.push_back("[::ffff:" + address.to_string() + "]");
    } else {
        spellings.push_back("[" + address.to_string() + "]");
        auto bytes = address.to_v6().to_bytes();
        // New values for the last eight bytes give another address in the same /64, which must
        // have the same key.
        for (std::size_t i = 8; i < bytes.size(); ++i) bytes[i] = in.ConsumeIntegral<unsigned char>();
        const ip::address_v6 neighbour(bytes);
        // Mapped and loopback addresses are left out because their keys are not made from the /64.
        // Both kinds begin with eight zero bytes, so a neighbour of an address such as ::5 can
        // turn into one of them.
        if (!address.to_v6().is_v4_mapped() && !address.is_loopback() && !neighbour.is_v4_mapped() &&
            !neighbour.is_loopback()) {
            spellings.push_back(neighbour.to_string());
        }
    }
    // These bytes may hold commas, addresses or anything else. They go in front of a comma, so
    // they must not change which client is named.
    const std::string front = in.ConsumeRandomLengthString(64);
    for (const std::string& spelled : spellings) {
        std::string header = Ows(in) + spelled + Ows(in);
        if (in.ConsumeBool()) header = front + "," + header;
        const server::RequestClient client = server::IdentifyClient(proxies, proxy, false, header, "");
        if (client.key != key) fuzz::Broken("a spelling of an address is another client");
    }
}

// ---- 1: Host and Origin ----

bool IsPlainHostByte(char c) {
    // Leaves out '/', '@', '%', spaces, control bytes and bytes beyond ASCII, so a text that
    // passes cannot carry a path or a user part.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == ':' || c == '[' || c == ']';
}

// Whether an accepted Host (no names given, the connection to 127.0.0.1)
// names the loopback: localhost or a loopback address.
bool NamesLoopback(std::string_view host) {
    std::string_view name;
    if (!host.empty() && host.front() == '[') {
        // The length runs up to the closing bracket: in "[::1]:80" the bracket is at 4, so three
        // characters from position 1 give "::1".
        name = host.substr(1, host.find(']') - 1);
    } else {
        name = host.substr(0, host.find(':'));
        // One closing dot marks a fully written DNS name, so "localhost." names the same host as
        // "localhost".
        if (!name.empty() && name.back() == '.') name.remove_suffix(1);
        if (server::CaseBlindEqual(name, "localhost")) return true;
    }
    boost::system::error_code ec;
    const IpAddress address = ip::make_address(std::string(name), ec);
    return !ec && server::PlainAddress(address).is_loopback();
}

void HostAndOrigin(std::string_view raw, FuzzedDataProvider& in) {
    const auto [host, origin] = Halves(raw);
    const server::HostNames none;
    const server::HostNames given{{"class.example", "2001:db8::5"}};
    for (const server::HostNames* names : {&none, &given}) {
        // A refused Host has nothing more to prove here; the checks below apply to accepted ones.
        if (!server::HostAllowed(*names, host, "127.0.0.1")) continue;
        if (!std::all_of(host.begin(), host.end(), IsPlainHostByte))
            fuzz::Broken("an accepted Host holds other bytes");
        // This is tested with the empty name list alone, since with the other list "class.example"
        // is rightly accepted too.
        if (names == &none && !NamesLoopback(host))
            fuzz::Broken("a Host that names no name of this server was accepted");
        // The pages served with this Host send it as their Origin.
        if (!server::SameOrigin("http://" + std::string(host), host, false) ||
            !server::SameOrigin("https://" + std::string(host), host, true)) {
            fuzz::Broken("an accepted Host does not match its own origin");
        }
    }
    for (const bool https : {false, true}) {
        if (!server::SameOrigin(origin, host, https)) continue;
        // An origin states its own scheme, so it can match a page over http or over https but
        // never over both.
        if (server::SameOrigin(origin, host, !https)) fuzz::Broken("an origin matched over both schemes");
        const std::string scheme = https ? "https://" : "http://";
        // The length is tested first so that an origin shorter than the scheme is reported and not
        // compared. The scheme is lowered because its case does not matter in an origin.
        if (origin.size() < scheme.size() || Lower(std::string(origin.substr(0, scheme.size()))) != scheme) {
            fuzz::Broken("an origin of another scheme matched");
        }
        const std::string_view authority = origin.substr(scheme.size());
        if (!std::all_of(authority.begin(), authority.end(), IsPlainHostByte)) {
            fuzz::Broken("an origin with a path, user or other bytes matched");
        }
    }
    // Only a proper authority (name or address, and port) is an origin.
    if (server::SameOrigin("http://" + std::string(host), host, false) &&
        !std::all_of(host.begin(), host.end(), IsPlainHostByte)) {
        fuzz::Broken("a Host with a path, user or other bytes matched its origin");
    }
    // Matching is symmetric between the two hosts.
    if (server::SameOrigin("http://" + std::string(host), origin, false) !=
        server::SameOrigin("http://" + std::string(origin), host, false)) {
        fuzz::Broken("an origin matches a Host that does not match it back");
    }

    // A name given with --host, in the spellings a browser sends.
    static constexpr char kDnsBytes[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.";
    std::string name;
    std::vector<std::string> hosts;  // Host values that name it
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: {
            const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(1, 40);
            // kDnsBytes holds 26 + 26 + 10 + 2 = 64 characters, so index 63 is the last one and
            // the closing NUL at 64 is never picked.
            for (std::size_t i = 0; i < length; ++i) name += kDnsBytes[in.ConsumeIntegralInRange<std::size_t>(0, 63)];
            hosts = {name, Lower(name)};
            std::string upper = name;
            for (char& c : upper) {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            }
            hosts.push_back(upper);
            // A dot is added only where the name does not end in one, because two closing dots
            // would make another text and not another spelling.
            if (name.back() != '.') hosts.push_back(name + ".");
            break;
        }
        case 1: {
            // An IPv4 address, given plain or written as IPv6.
            ip::address_v4::bytes_type b{};
            for (auto& x : b) x = in.ConsumeIntegral<unsigned char>();
            const std::string v4 = ip::address_v4(b).to_string();
            // Whichever of the two forms is given as the name, both Host values below must be
            // accepted for it.
            name = in.ConsumeBool() ? v4 : "::ffff:" + v4;
            hosts = {v4, "[::ffff:" + v4 + "]"};
            break;
        }
        default: {
            ip::address_v6::bytes_type b{};
            for (auto& x : b) x = in.ConsumeIntegral<unsigned char>();
            name = ip::address_v6(b).to_string();
            // In a Host an IPv6 address stands in brackets, which keep its colons apart from the
            // one before a port. The name itself is given without them.
            hosts = {"[" + name + "]"};
            break;
        }
    }
    if (!server::IsHostName(name)) {
        // Among the names built here only one made wholly of dots, such as "..", may be refused;
        // any with another byte must count as a host name. A refused name ends the check, as it
        // cannot serve as a given one.
        if (name.find_first_not_of('.') != std::string::npos) fuzz::Broken("a DNS name or address is no host name");
        return;
    }
    const server::HostNames admin{{name}};
    const std::string port = std::to_string(in.ConsumeIntegralInRange(1, 65535));
    for (const std::string& spelled : hosts) {
        for (const std::string& h : {spelled, spelled + ":" + port}) {
            if (!server::HostAllowed(admin, h, "192.0.2.1")) fuzz::Broken("a name given with --host was refused");
            if (!server::SameOrigin("http://" + h, h, false)) fuzz::Broken("a page's origin does not match its Host");
        }
        // With "x" in front the given name is still the end of the Host, so this catches a
        // comparison that looks at the ending alone.
        if (server::HostAllowed(admin, "x" + spelled, "192.0.2.1"))
            fuzz::Broken("a longer name was taken for a given one");
        // The default port is 80 for http and 443 for https. It is written out once in the origin
        // and once in the Host, so both sides have to fill it in.
        if (!server::SameOrigin("http://" + spelled + ":80", spelled, false) ||
            !server::SameOrigin("https://" + spelled, spelled + ":443", true)) {
            fuzz::Broken("a default port written out makes another origin");
        }
        // An http origin must not match a page served over https even on the same port. Without a
        // port the Host means 80, so the second test leaves out that number, for which a match is
        // right.
        if (server::SameOrigin("http://" + spelled + ":" + port, spelled + ":" + port, true) ||
            (port != "80" && server::SameOrigin("http://" + spelled + ":" + port, spelled, false))) {
            fuzz::Broken("an origin of another scheme or port matched");
        }
    }
}

// ---- 2: Cookie ----

void Cookie(std::string_view raw, FuzzedDataProvider& in) {
    // These statics live for the whole process, so all inputs share one session. The order
    // matters: the token is made from the other two. Every lookup passes t0, the session's own
    // starting time, so its age is zero however long the fuzzer runs.
    static server::Sessions sessions;
    static const server::Clock::time_point t0 = server::Clock::now();
    static const std::string token = server::StartSession(sessions, t0);

    for (const std::string_view value : server::CookieValues(raw, server::kSessionCookie)) {
        // The values are views, so they can be checked by address: each must begin and end inside
        // the header it was read from.
        if (value.data() < raw.data() || value.data() + value.size() > raw.data() + raw.size()) {
            fuzz::Broken("a cookie value outside the header");
        }
        if (value.find(';') != std::string_view::npos) fuzz::Broken("a cookie value runs over a ';'");
        const bool padded = !value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
                                               value.back() == '\t');
        // Both neighbours of the value must be quotes. The bounds are tested before each read, so
        // a value at either end of the header does not lead to a read outside it.
        const bool quoted = value.data() > raw.data() && value.data()[-1] == '"' &&
                            value.data() + value.size() < raw.data() + raw.size() &&
                            value.data()[value.size()] == '"';
        // Spaces between quotes belong to the value, so only an unquoted value has to come back
        // trimmed.
        if (padded && !quoted) fuzz::Broken("a cookie value keeps the spaces around it");
        if (server::FindSession(sessions, value, t0))
            fuzz::Broken("a session found by a value that is not its token");
    }

    // Pairs of names and values, some of them the session's.
    static constexpr const char* kNames[] =
        {"numbo_session", "numbo_session", "Numbo_session", "numbo_sessions", "numbo", "other", ""};
    std::string header;
    std::vector<std::string> expected;
    const int pairs = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < pairs; ++i) {
        // The session's name stands twice in the list to come up more often. The others are near
        // misses: a capital, one letter more, a part of it, or no name at all.
        const std::string pairName = Pick(in, kNames);
        std::string value;
        switch (in.ConsumeIntegralInRange(0, 4)) {
            case 0: value = token; break;
            case 1:
                value = token;
                // Flipping the lowest bit of one character always changes it, so this value has
                // the token's length but is not the token.
                value[in.ConsumeIntegralInRange<std::size_t>(0, value.size() - 1)] ^= 1;
                break;
            // The length stops one short of the token's, so this is a true prefix, possibly empty.
            case 2: value = token.substr(0, in.ConsumeIntegralInRange<std::size_t>(0, token.size() - 1)); break;
            default:
                value = in.ConsumeRandomLengthString(48);
                // A ';' would end the pair early and a '"' would upset the quoting; the outer
                // spaces go next because an unquoted value loses them. After that the same value
                // is expected with or without quotes.
                std::erase_if(value, [](char c) { return c == ';' || c == '"'; });
                value = std::string(Trim(value));
                break;
        }
        const bool quote = in.ConsumeBool();
        // About one pair in eight is a bare name without "=", which must yield no value even when
        // the name is the session's.
        const bool withEquals = in.ConsumeIntegralInRange(0, 7) != 0;
        if (i > 0) header += ";";
        header += Ows(in) + pairName;
        if (withEquals) header += Ows(in) + "=" + Ows(in) + (quote ? "\"" + value + "\"" : value);
        header += Ows(in);
        // Repeated session cookies are all expected, in the order of the header. The name is
        // compared exactly, so "Numbo_session" adds nothing.
        if (withEquals && pairName == server::kSessionCookie) expected.push_back(value);
    }
    const std::vector<std::string_view> values = server::CookieValues(header, server::kSessionCookie);
    // The form with both ends also compares the lengths, so a missing or an extra value is caught
    // too.
    if (!std::equal(values.begin(), values.end(), expected.begin(), expected.end())) {
        fuzz::Broken("the session cookie's values were read wrongly");
    }
    for (const std::string_view value : values) {
        if (server::FindSession(sessions, value, t0).has_value() != (value == token)) {
            fuzz::Broken("a session found by another token, or not by its own");
        }
    }
}

// ---- 3: If-None-Match ----

void IfNoneMatch(std::string_view raw, FuzzedDataProvider& in) {
    static const std::string etag = "\"0123456789abcdef0123456789abcdef\"";
    // Raw bytes are checked in one direction only: a match needs the tag or a "*" somewhere in the
    // text. The opposite would be too strong, since either may stand inside another quoted tag.
    if (server::MatchesEtag(raw, etag) && raw.find(etag) == std::string_view::npos &&
        raw.find('*') == std::string_view::npos) {
        fuzz::Broken("an entity tag matched that the header does not name");
    }

    std::string header = Ows(in);
    bool named = false;
    const int tags = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < tags; ++i) {
        std::string tag;
        switch (in.ConsumeIntegralInRange(0, 4)) {
            case 0: tag = etag; break;
            case 1: tag = "*"; break;
            case 2:
                tag = etag;
                // Positions 1 to size - 2 leave both quotes in place, so the result is a
                // well-formed tag that differs in one character.
                tag[in.ConsumeIntegralInRange<std::size_t>(1, tag.size() - 2)] ^= 1;
                break;
            default: {
                // Any visible byte but '"', and bytes beyond ASCII.
                std::string opaque = in.ConsumeRandomLengthString(40);
                // Commas and "*" are left in on purpose of the format: between quotes they are
                // part of the tag, so "a,b" is one element and a quoted "*" does not match
                // everything.
                for (char& c : opaque) {
                    const auto b = static_cast<unsigned char>(c);
                    if (b < 0x21 || b == 0x7F || c == '"') c = 'q';
                }
                tag = "\"" + opaque + "\"";
                break;
            }
        }
        // Decided before "W/" goes in front, because a weak tag counts as the same one here.
        // Comparing the text also covers random bytes that happen to spell the tag.
        if (tag == etag || tag == "*") named = true;
        if (tag != "*" && in.ConsumeBool()) tag = "W/" + tag;  // weak: still the page
        if (i > 0) {
            header += ",";
            if (in.ConsumeIntegralInRange(0, 5) == 0) header += Ows(in) + ",";  // an empty element
        }
        header += Ows(in) + tag + Ows(in);
    }
    if (server::MatchesEtag(header, etag) != named) fuzz::Broken("If-None-Match was read wrongly");
}

// ---- 4: Accept-Encoding ----

void AcceptEncoding(std::string_view raw, FuzzedDataProvider& in) {
    // What the client accepts does not depend on what comes after its list.
    if (server::AcceptsGzip(raw) != server::AcceptsGzip(std::string(raw) + " , identity")) {
        fuzz::Broken("Accept-Encoding read otherwise with one more coding after it");
    }

    static constexpr const char* kCodings[] = {"gzip", "GZip",    "x-gzip", "X-GZIP",   "*",   "identity",
                                               "br",   "deflate", "gzipx",  "compress", "zstd"};
    static constexpr const char* kZero[] = {"0", "0.", "0.0", "0.00", "0.000"};
    // Values such as 0.001 and 0.010 begin like a zero but are none, so a reader that stops after
    // the first digits would wrongly take them as a refusal.
    static constexpr const char* kOther[] = {"1", "1.", "1.0", "1.000", "0.5", "0.001", "0.010", "0.9"};
    // Empty means the coding was not named, false that it was named with weight zero. The two must
    // stay apart, since only an unnamed gzip falls back to "*".
    std::optional<bool> gzip, any;
    std::string header;
    const int codings = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < codings; ++i) {
        const std::string coding = Pick(in, kCodings);
        std::string element = coding;
        bool refused = false;
        if (in.ConsumeBool()) {
            refused = in.ConsumeBool();
            const std::string q = std::string(in.ConsumeBool() ? "q" : "Q") + "=" +
                                  (refused ? Pick(in, kZero) : Pick(in, kOther));
            // The extra parameter stands before or after the weight, so the weight has to be found
            // by its name and not by its place.
            const bool levelFirst = in.ConsumeIntegralInRange(0, 3) == 0;
            if (levelFirst) element += Ows(in) + ";" + Ows(in) + "level=1";
            element += Ows(in) + ";" + Ows(in) + q;
            if (!levelFirst && in.ConsumeIntegralInRange(0, 3) == 0) element += Ows(in) + ";" + Ows(in) + "level=1";
        }
        const std::string lower = Lower(coding);
        if (lower == "gzip" || lower == "x-gzip") {
            // The first mention counts, so in "gzip;q=0, x-gzip" the second element changes
            // nothing and gzip stays refused.
            if (!gzip) gzip = !refused;
        } else if (lower == "*") {
            if (!any) any = !refused;
        }
        if (i > 0) header += Ows(in) + "," + Ows(in);
        header += element;
    }
    header += Ows(in);
    // A named gzip wins over "*" in either order: "*;q=0, gzip" gives true and "gzip;q=0, *" gives
    // false. With neither named, as in "br", the answer is false.
    if (server::AcceptsGzip(header) != gzip.value_or(any.value_or(false)))
        fuzz::Broken("Accept-Encoding was read wrongly");
}

// ---- 5: ?page= ----

void PageQuery(std::string_view raw, FuzzedDataProvider& in) {
    // There are three outcomes: an empty string for a target without a query, the id for a good
    // query, and no value for any other query.
    const std::optional<std::string> page = server::PageIdOf(raw);
    const std::size_t mark = raw.find('?');
    if (mark == std::string_view::npos && page != std::string())
        fuzz::Broken("a target without a query names a page");
    if (page && !page->empty()) {
        if (page->size() != server::kPageIdLength || !std::all_of(page->begin(), page->end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            })) {
            fuzz::Broken("a page id that is not 32 lower-case hex digits");
        }
        // The id must end the target. For "/?page=" and an id the mark is at 1, and 1 + 1 + 5 + 32
        // = 39 is the whole length; one byte more, such as a further "?", breaks the sum.
        if (mark + 1 + 5 + server::kPageIdLength != raw.size() || raw.substr(mark + 1, 5) != "page=" ||
            raw.substr(raw.size() - page->size()) != *page) {
            fuzz::Broken("a page id read from a query that is not ?page= and the id alone");
        }
    }
    if (page && page->empty() && mark != std::string_view::npos) fuzz::Broken("a query was taken for no query");

    std::string path = in.ConsumeRandomLengthString(40);
    // Without this a '?' in the random path would start the query earlier than the one added
    // below, and the expected answer would be wrong.
    std::erase(path, '?');
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (std::size_t i = 0; i < server::kPageIdLength; ++i) id += kHex[in.ConsumeIntegralInRange(0, 15)];
    if (server::PageIdOf(path + "?page=" + id) != id) fuzz::Broken("a page id was not read back");
    if (server::PageIdOf(path) != std::string()) fuzz::Broken("a path without a query names a page");
    std::string upper = id;
    const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, upper.size() - 1);
    // Either way the id becomes invalid: a letter turns into its capital, and a digit into 'g',
    // which is no hex digit.
    upper[at] = upper[at] >= 'a' ? static_cast<char>(upper[at] - 'a' + 'A') : 'g';
    for (const std::string& wrong :
         {path + "?page=" + upper, path + "?page=" + id + "&x=1", path + "?page=" + id.substr(1),
          path + "?Page=" + id, path + "?page=" + id + "?"}) {
        // No value at all may come back: an empty string would also be wrong, as that stands for a
        // target without a query.
        if (server::PageIdOf(wrong)) fuzz::Broken("a query that is not ?page= and an id named a page");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte is read below as the selector, so an empty input has to leave before that.
    if (size == 0) return 0;
    const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The provider covers the same bytes as raw, so one input drives both halves of a check: raw
    // as the client's text, and the provider for the choices in the values that are built.
    FuzzedDataProvider in(data + 1, size - 1);
    // The remainder lets every first byte pick a reader: 0, 6 and 12 all reach X-Forwarded-For,
    // and 13 gives 1, Host and Origin.
    switch (data[0] % 6) {
        case 0: ForwardedFor(raw, in); break;
        case 1: HostAndOrigin(raw, in); break;
        case 2: Cookie(raw, in); break;
        case 3: IfNoneMatch(raw, in); break;
        case 4: AcceptEncoding(raw, in); break;
        default: PageQuery(raw, in); break;
    }
    return 0;
}
