// Who a request comes from and whether it is for this server, without a
// running server: client keys, trusted proxies, the append budget over
// time, Host names and origins.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/append_budget.h"
#include "server/client_key.h"
#include "server/host_check.h"
#include "server/http_types.h"

namespace {

using namespace server;
using namespace std::chrono_literals;

IpAddress Address(const char* text) { return boost::asio::ip::make_address(text); }

TEST(ClientKey, OneMachinesManyAddressesAreOneClient) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const std::vector<Case> cases = {
        // Every loopback address, in either family, is the one machine.
        {"127.0.0.1", "127.0.0.2", true},
        {"127.0.0.1", "127.255.3.4", true},
        {"127.0.0.1", "::1", true},
        {"127.0.0.1", "::ffff:127.0.0.9", true},
        // IPv4 addresses apart; IPv4 written as IPv6 is that IPv4 address.
        {"192.0.2.7", "192.0.2.8", false},
        {"192.0.2.7", "::ffff:192.0.2.7", true},
        {"192.0.2.7", "127.0.0.1", false},
        // IPv6 by its /64.
        {"2001:db8:1:2:aaaa::1", "2001:db8:1:2:bbbb::9", true},
        {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
        {"2001:db8:1:2::1", "::1", false},
        {"fe80::1", "fe80::2", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClientKey(Address(c.a)) == ClientKey(Address(c.b)), c.same) << c.a << " and " << c.b;
        EXPECT_EQ(ClientKey(std::string_view(c.a)), ClientKey(Address(c.a))) << c.a;
    }
}

TEST(ClientKey, OnlyATrustedProxyNamesTheClientInXForwardedFor) {
    const TrustedProxies proxies{{Address("192.0.2.1"), Address("2001:db8::1")}};
    struct Case {
        const char* peer;
        const char* forwardedFor;
        const char* forwardedProto;
        const char* client;  // the key of this address, or "" for none
        bool https;
    };
    const std::vector<Case> cases = {
        // Not a proxy: its own address, whatever it claims.
        {"198.51.100.5", "203.0.113.9", "https", "198.51.100.5", false},
        {"127.0.0.2", "203.0.113.9", "", "127.0.0.1", false},
        // A proxy: the last address, which the proxy added itself.
        {"192.0.2.1", "203.0.113.9", "", "203.0.113.9", false},
        {"192.0.2.1", "10.0.0.1, 203.0.113.9", "", "203.0.113.9", false},
        {"192.0.2.1", "spoofed, 10.0.0.1 ,  203.0.113.9  ", "", "203.0.113.9", false},
        {"::ffff:192.0.2.1", "203.0.113.9", "", "203.0.113.9", false},
        {"2001:db8::1", "2001:db8:5:6::7", "", "2001:db8:5:6::1", false},
        {"192.0.2.1", "[2001:db8:5:6::7]", "", "2001:db8:5:6::1", false},
        {"192.0.2.1", "127.0.0.5", "", "127.0.0.1", false},
        // What the client's own connection was.
        {"192.0.2.1", "203.0.113.9", "https", "203.0.113.9", true},
        {"192.0.2.1", "203.0.113.9", "HTTPS", "203.0.113.9", true},
        {"192.0.2.1", "203.0.113.9", "http, https", "203.0.113.9", true},
        {"192.0.2.1", "203.0.113.9", "http", "203.0.113.9", false},
        // A proxy that names nobody readable.
        {"192.0.2.1", "", "", "", false},
        {"192.0.2.1", "203.0.113.9, unknown", "", "", false},
        {"192.0.2.1", "203.0.113.9,", "", "", false},
        {"192.0.2.1", "203.0.113.9:4711", "", "", false},
        {"192.0.2.1", "999.0.0.1", "", "", false},
        {"192.0.2.1", "203.0.113.9%eth0", "", "", false},
        {"192.0.2.1", "[2001:db8::7%25x]", "", "", false},
    };
    for (const Case& c : cases) {
        const RequestClient client = IdentifyClient(proxies, Address(c.peer), false, c.forwardedFor,
                                                    c.forwardedProto);
        const std::string expected = *c.client ? ClientKey(Address(c.client)) : std::string();
        EXPECT_EQ(client.key, expected) << c.peer << " / " << c.forwardedFor;
        EXPECT_EQ(client.https, c.https) << c.peer << " / " << c.forwardedProto;
    }
    // An address followed by a NUL byte and more is no address.
    EXPECT_EQ(IdentifyClient(proxies, Address("192.0.2.1"), false, std::string("203.0.113.9\0junk", 16), "").key, "");
    // A TLS connection of a client of its own is HTTPS.
    EXPECT_TRUE(IdentifyClient(proxies, Address("198.51.100.5"), true, "", "http").https);
}

TEST(AppendBudget, ABucketOfAMinutesWorthFillsAtTheBudgetsRate) {
    AppendBudget budget;
    budget.bytesPerMinute = 6000;  // 100 bytes a second
    const auto t0 = Clock::now();
    EXPECT_TRUE(CheckAppend(budget, "a", 6000, t0).fits);
    EXPECT_FALSE(CheckAppend(budget, "a", 6001, t0).fits);
    EXPECT_TRUE(budget.clients.empty());  // checking takes nothing
    EXPECT_TRUE(TakeAppend(budget, "a", 4000, t0).fits);
    EXPECT_TRUE(TakeAppend(budget, "a", 2000, t0).fits);
    // Empty: 250 bytes need 2.5 s, told as 3.
    BudgetAnswer over = TakeAppend(budget, "a", 250, t0);
    EXPECT_FALSE(over.fits);
    EXPECT_EQ(over.retryAfterSeconds, 3u);
    EXPECT_EQ(CheckAppend(budget, "a", 250, t0 + 2s).retryAfterSeconds, 1u);
    EXPECT_TRUE(CheckAppend(budget, "a", 250, t0 + 2500ms).fits);
    // Another client has its own budget.
    EXPECT_TRUE(TakeAppend(budget, "b", 6000, t0).fits);
    EXPECT_TRUE(TakeAppend(budget, "c", 6000, t0 + 30s).fits);
    // What does not fit is not taken; what is refunded is back.
    EXPECT_TRUE(TakeAppend(budget, "a", 250, t0 + 3s).fits);
    EXPECT_FALSE(TakeAppend(budget, "a", 200, t0 + 3s).fits);
    RefundAppend(budget, "a", 250, t0 + 3s);
    EXPECT_TRUE(TakeAppend(budget, "a", 300, t0 + 3s).fits);
    // Never more than a minute's worth, however long the client waited.
    EXPECT_FALSE(CheckAppend(budget, "a", 6001, t0 + 1h).fits);
    EXPECT_TRUE(CheckAppend(budget, "a", 6000, t0 + 1h).fits);
    // Full again, a client is forgotten; one still using its budget is not.
    ForgetFullBudgets(budget, t0 + 3s + 60s);
    EXPECT_EQ(budget.clients.count("a"), 0u);
    EXPECT_EQ(budget.clients.count("b"), 0u);
    EXPECT_EQ(budget.clients.count("c"), 1u);
}

TEST(AppendBudget, NoBudgetTakesEverythingAndRemembersNobody) {
    AppendBudget budget;
    budget.bytesPerMinute = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(TakeAppend(budget, "a", 1u << 20, t0).fits);
    EXPECT_TRUE(budget.clients.empty());
}

TEST(AppendBudget, TheTableOfClientsStaysBounded) {
    AppendBudget budget;
    budget.bytesPerMinute = 6000;
    const auto t0 = Clock::now();
    EXPECT_TRUE(TakeAppend(budget, "first", 6000, t0).fits);
    for (std::size_t i = 0; i < 3 * kMaxBudgetClients; ++i) {
        TakeAppend(budget, "client " + std::to_string(i), 100, t0 + std::chrono::microseconds(i + 1));
        ASSERT_LE(budget.clients.size(), kMaxBudgetClients) << i;
    }
    // Room was made from the client that appended longest ago.
    EXPECT_EQ(budget.clients.count("first"), 0u);
    EXPECT_EQ(budget.clients.count("client " + std::to_string(3 * kMaxBudgetClients - 1)), 1u);
}

TEST(HostCheck, OnlyNamesOfThisServerAreAnswered) {
    const HostNames hosts{{"classroom.school", "Numbo.Example.", "203.0.113.50"}};
    struct Case {
        const char* host;
        const char* local;  // the address the connection came in on
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1:8080", "127.0.0.1", true},
        {"localhost:8080", "127.0.0.1", true},
        {"LocalHost", "127.0.0.1", true},
        {"localhost.", "127.0.0.1", true},
        {"[::1]:8080", "127.0.0.1", true},
        {"127.0.0.2", "127.0.0.1", true},
        // Bound to 0.0.0.0 or ::, the address the client reached it on.
        {"192.0.2.2:8080", "192.0.2.2", true},
        {"192.0.2.2", "::ffff:192.0.2.2", true},
        {"[2001:db8::2]:8080", "2001:db8::2", true},
        {"192.0.2.3", "192.0.2.2", false},
        {"127.0.0.1", "192.0.2.2", false},
        {"[2001:db8::3]", "2001:db8::2", false},
        // Given with --host, in any case, with or without the final dot.
        {"classroom.school", "192.0.2.2", true},
        {"CLASSROOM.SCHOOL:443", "192.0.2.2", true},
        {"classroom.school.", "192.0.2.2", true},
        {"numbo.example", "192.0.2.2", true},
        {"203.0.113.50:8080", "192.0.2.2", true},
        // Anything else: rebinding names, look-alikes, broken values.
        {"evil.example", "127.0.0.1", false},
        {"evil.example:8080", "127.0.0.1", false},
        {"classroom.school.evil.example", "192.0.2.2", false},
        {"school", "192.0.2.2", false},
        {"localhost.evil.example", "127.0.0.1", false},
        {"", "127.0.0.1", false},
        {"127.0.0.1:", "127.0.0.1", false},
        {"127.0.0.1:80x", "127.0.0.1", false},
        {"127.0.0.1:99999", "127.0.0.1", false},
        {"::1", "127.0.0.1", false},
        {"[::1", "127.0.0.1", false},
        {"[127.0.0.1]", "127.0.0.1", false},
        {"user@127.0.0.1", "127.0.0.1", false},
        {"127.0.0.1 evil.example", "127.0.0.1", false},
        // An address is its digits alone: no zone of any bytes after it.
        {"[::1%eth0]", "127.0.0.1", false},
        {"[::1%25evil.example]:8080", "127.0.0.1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostAllowed(hosts, c.host, c.local), c.allowed) << c.host << " on " << c.local;
    // Nor what follows a NUL byte, where the system's parser stops.
    EXPECT_FALSE(HostAllowed(hosts, std::string("[::1\0evil]", 10), "127.0.0.1"));
}

// Header values are compared where they lie, and one may end where its
// buffer ends: the comparison reads nothing beyond either text (the
// sanitizer build sees any byte past these exact-size copies).
TEST(CaseBlindEqual, ComparesLettersOfEitherCaseAndNothingBeyondTheTexts) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const std::vector<Case> cases = {
        {"https", "https", true},
        {"HTTPS", "https", true},
        {"hTtPs", "HtTpS", true},
        {"https", "http", false},
        {"https", "httpx", false},
        {"gzip", "GZIP", true},
        {"x-gzip", "X-GZIQ", false},
        {"", "", true},
        {"@", "`", false},
        {"[", "{", false},
        {"Z", "z", true},
    };
    auto exact = [](const char* text) {
        const std::size_t size = std::char_traits<char>::length(text);
        auto copy = std::make_unique<char[]>(size == 0 ? 1 : size);
        std::char_traits<char>::copy(copy.get(), text, size);
        return std::make_pair(std::move(copy), size);
    };
    for (const Case& c : cases) {
        const auto [a, aSize] = exact(c.a);
        const auto [b, bSize] = exact(c.b);
        EXPECT_EQ(CaseBlindEqual(std::string_view(a.get(), aSize), std::string_view(b.get(), bSize)), c.same)
            << c.a << " / " << c.b;
    }
}

// The origin of a page names its port only when it is not the scheme's
// default; the Host header may name it or not. The two must still match.
TEST(HostCheck, AnOriginMatchesItsHostWithOrWithoutTheDefaultPort) {
    struct Case {
        const char* origin;
        const char* host;
        bool https;
        bool same;
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:8080", "127.0.0.1:8080", false, true},
        {"http://127.0.0.1", "127.0.0.1", false, true},
        {"http://127.0.0.1:80", "127.0.0.1", false, true},
        {"http://127.0.0.1", "127.0.0.1:80", false, true},
        {"HTTP://Classroom.School:80", "classroom.school", false, true},
        {"https://classroom.school:443", "classroom.school", true, true},
        {"https://classroom.school", "classroom.school:443", true, true},
        {"http://[::1]:80", "[::1]", false, true},
        // Another port, scheme or host.
        {"http://127.0.0.1:8080", "127.0.0.1", false, false},
        {"http://127.0.0.1", "127.0.0.1:8080", false, false},
        {"https://127.0.0.1:80", "127.0.0.1", true, false},
        {"http://127.0.0.1:443", "127.0.0.1", false, false},
        {"https://classroom.school", "classroom.school:80", true, false},
        {"https://classroom.school", "classroom.school", false, false},
        {"http://classroom.school", "classroom.school", true, false},
        {"http://127.0.0.1.evil.example", "127.0.0.1", false, false},
        {"http://evil.example", "127.0.0.1", false, false},
        {"null", "127.0.0.1", false, false},
        {"", "127.0.0.1", false, false},
        {"http://127.0.0.1/", "127.0.0.1", false, false},
        {"http://127.0.0.1:", "127.0.0.1", false, false},
        // What stands in brackets is an IPv6 address, not any text.
        {"http://[::1/evil]", "[::1/evil]", false, false},
        {"http://[evil.example]:80", "[evil.example]", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameOrigin(c.origin, c.host, c.https), c.same)
            << c.origin << " for " << c.host << (c.https ? " over HTTPS" : "");
    }
}

}  // namespace
