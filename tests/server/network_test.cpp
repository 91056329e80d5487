// What a running server does with the network around it: each client's
// share of appends, passwords and connections; Host names it answers;
// clients named by a trusted proxy; what the admin is warned of at start;
// the TLS suites it offers.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/server_harness.h"
#include "tests/support/records.h"

namespace {

using namespace servertest;
using testsupport::NumberedPupils;
using testsupport::RosterBytes;

// `count` whole log lines of `length` bytes each, CR LF included.
std::string Lines(int count, std::size_t length, char fill = 'x') {
    std::string body;
    for (int i = 0; i < count; ++i) body += std::string(length - 2, fill) + "\r\n";
    return body;
}

std::string HostOf(int port) { return "127.0.0.1:" + std::to_string(port); }

std::string Request(const std::string& method, const std::string& target, const std::string& host,
                    const std::string& extraHeaders = "", const std::string& body = "") {
    std::string r = method + " " + target + " HTTP/1.1\r\n";
    if (!host.empty()) r += "Host: " + host + "\r\n";
    return r + "Connection: close\r\n" + extraHeaders + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// Sends a request on an open connection and reads its answer (head and a
// body of Content-Length bytes); empty when the connection ends first.
std::string AnswerOn(int fd, const std::string& request) {
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return {};
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto end = answer.find("\r\n\r\n");
        if (end != std::string::npos &&
            answer.size() >= end + 4 + std::stoul("0" + HeaderOf(answer, "Content-Length"))) {
            return answer;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return {};
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return {};
}

class Budget : public ::testing::Test {
protected:
    int Post(const std::string& body, const char* source = nullptr, std::string* answer = nullptr) {
        const std::string got =
            RawExchange(site.port(), Request("POST", "/api/progress", HostOf(site.port()), "", body), 10000, source);
        if (answer) *answer = got;
        return StatusOf(got);
    }
    // 4 KB a minute: about 68 bytes a second.
    Site site{{"--append-budget", "4"}};
};

TEST_F(Budget, PostsPastAClientsBudgetGet429AndWriteNothing) {
    ASSERT_TRUE(site.server->Started());
    const std::string first = Lines(8, 250, 'a'), second = Lines(8, 250, 'b');
    EXPECT_EQ(Post(first), 204);
    EXPECT_EQ(Post(second), 204);
    // 96 bytes of the 4096 are left: 250 more need about 2.3 s.
    std::string answer;
    EXPECT_EQ(Post(Lines(1, 250, 'c'), "127.0.0.2", &answer), 429);
    const int retryAfter = std::atoi(HeaderOf(answer, "Retry-After").c_str());
    EXPECT_GE(retryAfter, 1) << answer;
    EXPECT_LE(retryAfter, 4) << answer;
    // A declared length past the budget is refused before the body comes.
    const std::string declared = "POST /api/progress HTTP/1.1\r\nHost: " + HostOf(site.port()) +
                                 "\r\nContent-Length: 3000\r\n\r\n";
    EXPECT_EQ(StatusOf(RawExchange(site.port(), declared, 5000)), 429);
    // A chunked body has no declared length: refused once it is read.
    const std::string chunked = "POST /api/progress HTTP/1.1\r\nHost: " + HostOf(site.port()) +
                                "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\nFA\r\n" +
                                Lines(1, 250, 'd') + "\r\n0\r\n\r\n";
    EXPECT_EQ(StatusOf(RawExchange(site.port(), chunked, 5000)), 429);
    EXPECT_EQ(site.room.ReadFile("Progress"), first + second);
    // Another client has a budget of its own.
    const std::string other = OtherClientAddress();
    ASSERT_FALSE(other.empty());
    const std::string theirs = Lines(8, 250, 'o');
    EXPECT_EQ(Post(theirs, other.c_str()), 204);
    EXPECT_EQ(site.room.ReadFile("Progress"), first + second + theirs);
}

// A post that was not written (Progress locked by another program past the
// server's wait, or not writable at all) is sent again by the page: it must
// not use up the client's budget, or the lines it sends again are refused.
TEST_F(Budget, APostThatWasNotWrittenLeavesTheBudgetAsItWas) {
    ASSERT_TRUE(site.server->Started());
    const std::string full = Lines(16, 256, 'a');  // the whole minute's 4 KB
    ASSERT_EQ(full.size(), 4096u);
    struct Case {
        const char* what;
        int status;                   // the answer while the write cannot happen
        std::function<void()> block;  // makes the write fail
        std::function<void()> clear;  // lets the next write through
    };
    const std::filesystem::path progress = site.room.Path("Progress");
    int other = -1;  // another appender's descriptor, holding the lock
    const std::vector<Case> cases = {
        {"locked by another appender", 503,
         [&] {
             site.room.WriteFile("Progress", "");
             other = ::open(progress.c_str(), O_RDWR | O_CLOEXEC);
             ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
         },
         [&] { ::close(other); }},
        {"a folder in its place", 500, [&] { std::filesystem::create_directory(progress); },
         [&] { std::filesystem::remove(progress); }},
    };
    // Each case from a client whose budget is still whole.
    const std::vector<std::string> clients = {"127.0.0.1", OtherClientAddress()};
    ASSERT_FALSE(clients[1].empty());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const char* own = clients[i].c_str();
        std::filesystem::remove_all(progress);
        c.block();
        std::string answer;
        EXPECT_EQ(Post(full, own, &answer), c.status) << c.what << "\n" << answer;
        c.clear();
        // Within the minute the budget has grown back by a few hundred bytes
        // at most: only the refund leaves room for the whole post again.
        EXPECT_EQ(Post(full, own, &answer), 204) << c.what << "\n" << answer;
        ASSERT_TRUE(site.room.Exists("Progress")) << c.what;
        EXPECT_TRUE(site.room.ReadFile("Progress") == full) << c.what;
    }
}

TEST(BudgetOptions, ZeroSwitchesTheBudgetOffAndTheDefaultIsAMinutesWorthOf64Kb) {
    const std::string full = Lines(16, 256);  // 4 KB, the most one post holds
    ASSERT_EQ(full.size(), 4096u);
    auto post = [&full](const Site& site) {
        return StatusOf(RawExchange(site.port(), Request("POST", "/api/progress", HostOf(site.port()), "", full)));
    };
    {
        Site site;
        ASSERT_TRUE(site.server->Started());
        for (int i = 0; i < 16; ++i) ASSERT_EQ(post(site), 204) << i;
        EXPECT_EQ(post(site), 429);
        EXPECT_EQ(site.room.ReadFile("Progress").size(), 16u * 4096u);
    }
    {
        Site site({"--append-budget", "0"});
        ASSERT_TRUE(site.server->Started());
        for (int i = 0; i < 40; ++i) ASSERT_EQ(post(site), 204) << i;
        EXPECT_EQ(site.room.ReadFile("Progress").size(), 40u * 4096u);
    }
}

// Wrong passwords from 127.0.0.2 and 127.0.0.3 come from one machine.
TEST(Clients, WrongPasswordsFromAnyLoopbackAddressShareOneLimit) {
    Site site;
    ASSERT_TRUE(site.server->Started());
    auto login = [&](const std::string& password, const char* source) {
        return StatusOf(RawExchange(site.port(), Request("POST", "/api/login", HostOf(site.port()), "", password),
                                    10000, source));
    };
    for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        EXPECT_EQ(login("wrong-password", source), 401) << source;
    }
    for (const char* source : {"127.0.0.1", "127.0.0.5", "127.1.2.3"})
        EXPECT_EQ(login(kPassword, source), 429) << source;
    const std::string other = OtherClientAddress();
    ASSERT_FALSE(other.empty());
    EXPECT_EQ(login(kPassword, other.c_str()), 204);
}

TEST(Clients, AClientsConnectionsBeyondItsShareAreClosed) {
    Site site({"--max-client-connections", "2"});
    ASSERT_TRUE(site.server->Started());
    const std::string hello = "GET /api/hello HTTP/1.1\r\nHost: " + HostOf(site.port()) + "\r\n\r\n";
    // Two connections of this machine, answered and kept open.
    const int first = Connect(site.port(), "127.0.0.2"), second = Connect(site.port(), "127.0.0.3");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(StatusOf(AnswerOn(first, hello)), 200);
    EXPECT_EQ(StatusOf(AnswerOn(second, hello)), 200);
    // A third is closed unanswered; another client is served.
    EXPECT_EQ(RawExchange(site.port(), hello, 5000, "127.0.0.4"), "");
    const std::string other = OtherClientAddress();
    ASSERT_FALSE(other.empty());
    EXPECT_EQ(StatusOf(RawExchange(site.port(), hello, 5000, other.c_str())), 200);
    // Once one of the two is closed, there is room again.
    close(first);
    int status = 0;
    for (int i = 0; i < 100 && status != 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        status = StatusOf(RawExchange(site.port(), hello, 5000, "127.0.0.4"));
    }
    EXPECT_EQ(status, 200);
    close(second);
}

class Hosts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site.server->Started());
        site.room.WriteFile("numbo.cfg", RosterBytes(NumberedPupils(3)));
        site.room.WriteFile("Progress", "");
    }
    int Status(const std::string& request) { return StatusOf(RawExchange(site.port(), request, 10000)); }
    Site site{{"--host", "classroom.school"}};
};

// A page elsewhere whose name now points at this machine reads nothing,
// writes nothing and tries no password.
TEST_F(Hosts, ARebindingNameGets421AndChangesNothing) {
    const auto before = FolderContents(site.room.dir());
    const std::string port = std::to_string(site.port());
    for (const std::string& host :
         {"evil.example:" + port, std::string("evil.example"), "classroom.school.evil.example:" + port}) {
        const std::string origin = "Origin: http://" + host + "\r\n";
        EXPECT_EQ(Status(Request("GET", "/api/file/numbo.cfg", host)), 421) << host;
        EXPECT_EQ(Status(Request("POST", "/api/progress", host, origin, "EVIL : Addition\r\n")), 421) << host;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(Status(Request("POST", "/api/login", host, origin, "guess-" + std::to_string(i))), 421) << host;
        }
        EXPECT_EQ(Status(Request("GET", "/report", host)), 421) << host;
    }
    EXPECT_EQ(FolderContents(site.room.dir()), before);
    // The guesses used up none of this machine's tries.
    EXPECT_EQ(Status(Request("POST", "/api/login", HostOf(site.port()), "", kPassword)), 204);
}

TEST_F(Hosts, ItsAddressesLocalhostAndGivenNamesAreAnswered) {
    const std::string port = std::to_string(site.port());
    const std::string roster = site.room.ReadFile("numbo.cfg");
    for (const std::string& host :
         {"127.0.0.1:" + port, std::string("127.0.0.1"), "localhost:" + port, "[::1]:" + port,
          "classroom.school:" + port, std::string("CLASSROOM.SCHOOL."), std::string("classroom.school:443")}) {
        const std::string answer = RawExchange(site.port(), Request("GET", "/api/file/numbo.cfg", host), 10000);
        EXPECT_EQ(StatusOf(answer), 200) << host;
        EXPECT_NE(answer.find(roster), std::string::npos) << host;
    }
    // The pages of the given name may change things too.
    const std::string host = "classroom.school:" + port;
    EXPECT_EQ(Status(Request("POST", "/api/progress", host, "Origin: http://" + host + "\r\n", "ANNA : x\r\n")), 204);
    EXPECT_EQ(site.room.ReadFile("Progress"), "ANNA : x\r\n");
}

TEST_F(Hosts, AnHttp11RequestNeedsExactlyOneHost) {
    EXPECT_EQ(Status("GET /api/hello HTTP/1.1\r\nConnection: close\r\n\r\n"), 400);
    EXPECT_EQ(Status("POST /api/progress HTTP/1.1\r\nConnection: close\r\nContent-Length: 10\r\n\r\nANNA : x\r\n"),
              400);
    EXPECT_EQ(Status("GET /api/hello HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n"),
              400);
    EXPECT_EQ(Status("GET /api/hello HTTP/1.1\r\nHost:\r\nConnection: close\r\n\r\n"), 421);
    EXPECT_EQ(site.room.ReadFile("Progress"), "");
    // HTTP/1.0 did not need one.
    EXPECT_EQ(Status("GET /api/hello HTTP/1.0\r\n\r\n"), 200);
}

// Listening on every address, the server answers for the one it was reached on.
TEST(HostsOnEveryAddress, TheAddressAClientReachedIsItsName) {
    const std::string other = OtherClientAddress();
    ASSERT_FALSE(other.empty());
    Site site({"--bind", "0.0.0.0"});
    ASSERT_TRUE(site.server->Started());
    const std::string port = std::to_string(site.port());
    auto status = [&](const std::string& host, const char* to) {
        return StatusOf(RawExchange(site.port(), Request("GET", "/api/hello", host), 5000, nullptr, to));
    };
    EXPECT_EQ(status(other + ":" + port, other.c_str()), 200);
    EXPECT_EQ(status(other, other.c_str()), 200);
    EXPECT_EQ(status("127.0.0.1:" + port, "127.0.0.1"), 200);
    EXPECT_EQ(status("127.0.0.1:" + port, other.c_str()), 421);
    EXPECT_EQ(status("0.0.0.0:" + port, other.c_str()), 421);
    EXPECT_EQ(status("evil.example:" + port, other.c_str()), 421);
}

// The Origin of the server's own pages, with and without the default port.
TEST(Origins, TheDefaultPortMayBeNamedOrLeftOut) {
    Site site;
    ASSERT_TRUE(site.server->Started());
    struct Case {
        const char* host;
        const char* origin;
        int status;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", "http://127.0.0.1", 204},      {"127.0.0.1", "http://127.0.0.1:80", 204},
        {"127.0.0.1:80", "http://127.0.0.1", 204},   {"localhost", "http://LOCALHOST:80", 204},
        {"127.0.0.1", "http://127.0.0.1:8080", 403}, {"127.0.0.1", "http://127.0.0.1:443", 403},
        {"127.0.0.1", "https://127.0.0.1:443", 403}, {"127.0.0.1:8080", "http://127.0.0.1", 403},
    };
    for (const Case& c : cases) {
        const std::string request = Request("POST", "/api/progress", c.host,
                                            std::string("Origin: ") + c.origin + "\r\n", "ANNA : x\r\n");
        EXPECT_EQ(StatusOf(RawExchange(site.port(), request)), c.status) << c.origin << " for " << c.host;
    }
}

class Proxied : public ::testing::Test {
protected:
    // The proxy is 127.0.0.1; 127.0.0.2 and the others are a client of their own.
    int Status(const std::string& request, const char* source = "127.0.0.1", std::string* answer = nullptr) {
        const std::string got = RawExchange(site.port(), request, 10000, source);
        if (answer) *answer = got;
        return StatusOf(got);
    }
    std::string Login(const std::string& password, const std::string& forwarded) {
        return Request("POST", "/api/login", HostOf(site.port()), forwarded, password);
    }
    Site site{{"--trust-proxy", "127.0.0.1", "--max-client-connections", "1"}};
};

TEST_F(Proxied, ATrustedProxyNamesItsClientsInXForwardedFor) {
    ASSERT_TRUE(site.server->Started());
    const std::string one = "X-Forwarded-For: 198.51.100.1\r\n",
                      two = "X-Forwarded-For: 203.0.113.7, 198.51.100.2\r\n";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Status(Login("wrong-password", one)), 401) << i;
    EXPECT_EQ(Status(Login(kPassword, one)), 429);
    // The client the proxy added last is another one; what came before it does not count.
    EXPECT_EQ(Status(Login(kPassword, two)), 204);
    EXPECT_EQ(Status(Login(kPassword, "X-Forwarded-For: 198.51.100.1, 198.51.100.3\r\n")), 204);
    // From the proxy, a request that names no client is refused.
    for (const std::string& bad : {std::string(), std::string("X-Forwarded-For: unknown\r\n"),
                                   std::string("X-Forwarded-For: 198.51.100.3, \r\n")}) {
        EXPECT_EQ(Status(Login(kPassword, bad)), 400) << bad;
    }
    // From anyone else the header is only a header.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Status(Login("wrong-password", "X-Forwarded-For: 198.51.100.10\r\n"), "127.0.0.2"), 401) << i;
    }
    EXPECT_EQ(Status(Login(kPassword, "X-Forwarded-For: 198.51.100.11\r\n"), "127.0.0.2"), 429);
    EXPECT_EQ(Status(Login(kPassword, "X-Forwarded-For: 198.51.100.11\r\n")), 204);
}

TEST_F(Proxied, TheProxysOwnConnectionsAreNotCappedAsOneClients) {
    ASSERT_TRUE(site.server->Started());
    const std::string hello = "GET /api/hello HTTP/1.1\r\nHost: " + HostOf(site.port()) +
                              "\r\nX-Forwarded-For: 198.51.100.1\r\n\r\n";
    std::vector<int> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(Connect(site.port(), "127.0.0.1"));
        EXPECT_EQ(StatusOf(AnswerOn(held.back(), hello)), 200) << i;
    }
    // Another client of this machine has its share of one.
    const int mine = Connect(site.port(), "127.0.0.2");
    EXPECT_EQ(StatusOf(AnswerOn(mine, hello)), 200);
    EXPECT_EQ(RawExchange(site.port(), hello, 5000, "127.0.0.3"), "");
    close(mine);
    for (const int fd : held) close(fd);
}

// Behind a proxy that speaks HTTPS to the browsers, the pages' origin is
// https and the session cookie is for HTTPS only.
TEST_F(Proxied, AProxysHttpsCountsAsTheClientsConnection) {
    ASSERT_TRUE(site.server->Started());
    const std::string https = "X-Forwarded-For: 198.51.100.1\r\nX-Forwarded-Proto: https\r\n";
    std::string answer;
    ASSERT_EQ(Status(Login(kPassword, https), "127.0.0.1", &answer), 204);
    EXPECT_NE(HeaderOf(answer, "Set-Cookie").find("; Secure"), std::string::npos) << answer;
    const std::string host = HostOf(site.port());
    const std::string origin = "Origin: https://" + host + "\r\n";
    EXPECT_EQ(Status(Request("POST", "/api/progress", host, https + origin, "ANNA : x\r\n")), 204);
    EXPECT_EQ(Status(Request("POST", "/api/progress", host, "X-Forwarded-For: 198.51.100.1\r\n" + origin,
                             "ANNA : x\r\n")),
              403);
    // Only the proxy tells.
    EXPECT_EQ(Status(Request("POST", "/api/progress", host, https + origin, "ANNA : x\r\n"), "127.0.0.2"), 403);
    EXPECT_EQ(site.room.ReadFile("Progress"), "ANNA : x\r\n");
}

TEST(Admin, StartWarnsOfAPlainNetworkAddressAndOfRoot) {
    testsupport::Classroom room;
    const fs::path web = room.dir().parent_path() / "web";
    MakeWebFolder(web);
    SetPassword(room.dir());
    fs::path cert, key;
    MakeTestCertificate(room.dir().parent_path(), &cert, &key);
    struct Case {
        std::vector<std::string> args;
        bool plainWarning;
    };
    const std::vector<Case> cases = {
        {{}, false},
        {{"--bind", "127.0.0.1"}, false},
        {{"--bind", "::1"}, false},
        {{"--bind", "0.0.0.0"}, true},
        {{"--bind", "0.0.0.0", "--tls-cert", cert.string(), "--tls-key", key.string()}, false},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        ServerProcess server(room.dir(), web, c.args);
        ASSERT_TRUE(server.Started()) << line;
        const std::string err = server.Stderr();
        EXPECT_EQ(err.find("without TLS") != std::string::npos, c.plainWarning) << line << err;
        EXPECT_EQ(err.find("running as root") != std::string::npos, geteuid() == 0) << line << err;
    }
}

// What a TLS 1.2 client may agree on, asked with openssl s_client.
TEST(Admin, Tls12OffersOnlyForwardSecretAeadSuites) {
    testsupport::Classroom room;
    const fs::path web = room.dir().parent_path() / "web";
    MakeWebFolder(web);
    SetPassword(room.dir());
    fs::path cert, key;
    MakeTestCertificate(room.dir().parent_path(), &cert, &key);
    ServerProcess server(room.dir(), web, {"--tls-cert", cert.string(), "--tls-key", key.string()});
    ASSERT_TRUE(server.Started());
    // The client offers just this suite, whatever its own defaults allow.
    auto agreed = [&](const std::string& options, const std::string& cipher) {
        const std::string command = "openssl s_client -connect 127.0.0.1:" + std::to_string(server.port()) + " " +
                                    options + " </dev/null 2>&1";
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
            pclose(p);
        }
        return out.find("Cipher is " + cipher + "\n") != std::string::npos;
    };
    const std::vector<std::pair<std::string, bool>> cases = {
        {"ECDHE-RSA-AES128-GCM-SHA256", true}, {"ECDHE-RSA-AES256-GCM-SHA384", true},
        {"ECDHE-RSA-CHACHA20-POLY1305", true}, {"AES128-SHA", false},
        {"AES128-GCM-SHA256", false},          {"AES256-SHA256", false},
        {"ECDHE-RSA-AES128-SHA", false},       {"ECDHE-RSA-AES256-SHA384", false},
        {"DHE-RSA-AES128-GCM-SHA256", false},
    };
    for (const auto& [cipher, offered] : cases) {
        EXPECT_EQ(agreed("-tls1_2 -cipher '" + cipher + ":@SECLEVEL=0'", cipher), offered) << cipher;
    }
    // TLS 1.3 has only such suites, and is offered.
    EXPECT_TRUE(agreed("-tls1_3 -ciphersuites TLS_AES_128_GCM_SHA256", "TLS_AES_128_GCM_SHA256"));
}

}  // namespace
