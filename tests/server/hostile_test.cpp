// Hostile requests: without login or with bad cookies, path tricks, broken,
// huge, truncated and binary bodies, foreign origins, thousands of half-sent
// requests, files planted in the folder. Each gets the right status, nothing
// is written, and the server goes on answering.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/server/server_harness.h"
#include "tests/support/records.h"

namespace {

using namespace servertest;
using testsupport::NumberedPupils;
using testsupport::RosterBytes;

const std::string kLine = "ANNA : Addition [0/9/0/9/10/0/5/2] at 9:05:07 on 1992/01/15\r\n";

std::string Request(const std::string& method, const std::string& target, const std::string& extraHeaders = "",
                    const std::string& body = "", bool withLength = true) {
    std::string r = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders;
    if (withLength) r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "\r\n" + body;
}

// Connections waiting to be accepted on a listening port of this machine,
// from /proc/net/tcp (its receive queue).
std::size_t AcceptQueue(int port) {
    std::ifstream in("/proc/net/tcp");
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (state == "0A" && local.size() >= 5 && local.compare(local.size() - 5, 5, wanted) == 0) {
            return std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
        }
    }
    return 0;
}

class Hostile : public ::testing::Test {
protected:
    explicit Hostile(std::vector<std::string> extra = {}) : site(std::move(extra)) {}
    void SetUp() override {
        ASSERT_TRUE(site.server->Started());
        site.room.WriteFile("numbo.cfg", RosterBytes(NumberedPupils(3)));
        site.room.WriteFile("numbo.cfx", RosterBytes(NumberedPupils(2)));
        site.room.WriteFile("Progress", kLine);
        site.room.WriteFile("numbo.lck", "");
        before = FolderContents(site.room.dir());
    }
    int Status(const std::string& request) { return StatusOf(RawExchange(site.port(), request, 15000)); }
    void ExpectNothingWritten() { EXPECT_EQ(FolderContents(site.room.dir()), before); }
    void ExpectStillAnswers() {
        auto client = site.Client();
        const auto r = client.Get("/api/hello");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
    }
    Site site;
    std::map<std::string, std::string> before;
};

TEST_F(Hostile, TeacherInterfacesWithoutAValidSessionGet401) {
    const std::string roster = RosterBytes(NumberedPupils(1));
    // A real session, ended: its cookie must be worth nothing afterwards.
    const std::string ended = Login(site);
    ASSERT_EQ(site.Client().Post("/api/logout", WithCookie(ended), "", "text/plain")->status, 204);
    const std::vector<std::string> cookies = {
        "",
        "Cookie: numbo_session=\r\n",
        "Cookie: numbo_session=" + std::string(43, 'A') + "\r\n",
        "Cookie: numbo_session=../../etc/passwd\r\n",
        "Cookie: numbo_session=" + std::string(5000, 'x') + "\r\n",
        "Cookie: other=1; numbo_sessio=" + ended.substr(ended.find('=') + 1) + "\r\n",
        "Cookie: " + ended + "\r\n",
    };
    for (const std::string& cookie : cookies) {
        EXPECT_EQ(Status(Request("POST", "/api/lock", cookie)), 401) << cookie;
        EXPECT_EQ(Status(Request("DELETE", "/api/lock", cookie)), 401) << cookie;
        EXPECT_EQ(Status(Request("PUT", "/api/roster", cookie, roster)), 401) << cookie;
        EXPECT_EQ(Status(Request("GET", "/report", cookie)), 401) << cookie;
        EXPECT_EQ(Status(Request("GET", "/report.csv", cookie)), 401) << cookie;
    }
    ExpectNothingWritten();
    ExpectStillAnswers();
}

TEST_F(Hostile, PathTricksServeNothingButTheTwoFolderFilesAndThePages) {
    const std::vector<std::string> targets = {
        "/api/file/numbo.lck",
        "/api/file/numbo.cfx",
        "/api/file/numbo.pwd",
        "/api/file/Progress",
        "/api/file/NUMBO.PWD",
        "/api/file/../numbo.pwd",
        "/api/file/..%2fnumbo.pwd",
        "/api/file/%2e%2e%2fnumbo.pwd",
        "/api/file/%6eumbo.cfg",
        "/api/file//etc/passwd",
        "/api/file/numbo.cfg/",
        "/api/file/numbo.cfg%00",
        "/api/file/numbo.cfg%00.hlp",
        "/api/file/.\\numbo.cfg",
        "/api/file/..\\numbo.pwd",
        "/api/file/",
        "/api/file/numbo.cfg.new",
        "/numbo.pwd",
        "/numbo.cfg",
        "/Progress",
        "/../numbo.pwd",
        "/%2e%2e/numbo.pwd",
        "/.htpasswd",
        "/sub/inner.html",
        "/sub",
        "//etc/passwd",
        "/etc/passwd",
        "/index.html/../numbo.pwd",
        "/..\\..\\etc\\passwd",
        "http://127.0.0.1/api/file/numbo.pwd",
        "/api/file/numbo.cfg?../numbo.pwd#",
        "*",
    };
    const std::string hash = site.room.ReadFile("numbo.pwd");
    for (const std::string& target : targets) {
        const std::string answer = RawExchange(site.port(), Request("GET", target), 15000);
        const int status = StatusOf(answer);
        if (target == "/api/file/numbo.cfg?../numbo.pwd#") {
            // The query is not part of the name: this is numbo.cfg itself.
            EXPECT_EQ(status, 200);
            EXPECT_NE(answer.find(site.room.ReadFile("numbo.cfg")), std::string::npos);
            continue;
        }
        EXPECT_TRUE(status == 404 || status == 400) << target << " got " << status;
        EXPECT_EQ(answer.find(hash.substr(0, 40)), std::string::npos) << target;
        EXPECT_EQ(answer.find("root:"), std::string::npos) << target;
    }
    // A NUL byte and a bare backslash path in the request line itself.
    EXPECT_EQ(Status(std::string("GET /api/file/numbo.cfg\0 HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n", 61)),
              400);
    EXPECT_EQ(Status("GET \\numbo.pwd HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"), 404);
    ExpectNothingWritten();
    ExpectStillAnswers();
}

TEST_F(Hostile, BadProgressBodiesAreRefusedWhole) {
    struct Case {
        std::string request;
        int status;
    };
    const std::string big(kLine.size() * 70, 'x');
    const std::vector<Case> cases = {
        {Request("POST", "/api/progress", "", ""), 400},
        {Request("POST", "/api/progress", "", "no line end"), 400},
        {Request("POST", "/api/progress", "", kLine + "half a line"), 400},
        {Request("POST", "/api/progress", "", std::string("\x00\x01\x02\xFF\r\n", 6)), 400},
        {Request("POST", "/api/progress", "", kLine + "\x1b[31mred\r\n"), 400},
        {Request("POST", "/api/progress", "", std::string(300, 'a') + "\r\n"), 400},
        {Request("POST", "/api/progress", "", std::string(4095, 'a') + "\r\n"), 413},
        // Declared far larger than allowed: refused before it is read.
        {Request("POST", "/api/progress", "Content-Length: 99999999999\r\n", "", false), 413},
        {Request("POST", "/api/progress", "Content-Length: 4097\r\n", "", false), 413},
        // Sent in chunks that together go beyond 4 KB.
        {Request("POST", "/api/progress", "Transfer-Encoding: chunked\r\n",
                 "800\r\n" + std::string(2048, 'a') + "\r\n800\r\n" + std::string(2048, 'b') + "\r\n10\r\n" +
                     std::string(16, 'c') + "\r\n0\r\n\r\n",
                 false),
         413},
        {Request("POST", "/api/progress", "Content-Length: 5\r\nContent-Length: 6\r\n", "\r\n\r\n\r\n", false), 400},
        {Request("POST", "/api/progress", "Transfer-Encoding: chunked\r\n", "zz\r\n", false), 400},
    };
    for (const Case& c : cases) EXPECT_EQ(Status(c.request), c.status) << c.request.substr(0, 120);
    // Truncated: fewer bytes than declared, then the client goes away.
    {
        const std::string cut = "POST /api/progress HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 200\r\n\r\n" +
                                kLine;
        EXPECT_EQ(RawExchange(site.port(), cut, 200), "");
    }
    ExpectNothingWritten();
    ExpectStillAnswers();
}

TEST_F(Hostile, RostersOfTheWrongSizeAreRefusedAndNothingIsWritten) {
    const std::string cookie = "Cookie: " + Login(site) + "\r\n";
    ASSERT_EQ(Status(Request("POST", "/api/lock", cookie)), 200);
    before = FolderContents(site.room.dir());
    const std::string one = RosterBytes(NumberedPupils(1));
    for (const std::string& body : {std::string(), std::string(116, 'x'), one + "x", std::string(234 + 116, '\xFF'),
                                    RosterBytes(NumberedPupils(200)) + one, RosterBytes(NumberedPupils(250))}) {
        EXPECT_EQ(Status(Request("PUT", "/api/roster", cookie, body)), 400) << body.size();
    }
    EXPECT_EQ(Status(Request("PUT", "/api/roster", cookie + "Content-Length: 99999999\r\n", "", false)), 400);
    ExpectNothingWritten();
    // Any 117-byte records are a roster the programs can load: binary bytes too.
    const std::string binary(117 * 2, '\xFF');
    EXPECT_EQ(Status(Request("PUT", "/api/roster", cookie, binary)), 204);
    EXPECT_EQ(site.room.ReadFile("numbo.cfg"), binary);
    ExpectStillAnswers();
}

TEST_F(Hostile, StateChangesFromAnotherOriginAreRefused) {
    const std::string cookie = "Cookie: " + Login(site) + "\r\n";
    const std::string host = "127.0.0.1:" + std::to_string(site.port());
    for (const std::string& origin : {std::string("http://evil.example"), std::string("null"), "https://" + host,
                                      "http://" + host + ".evil.example", std::string("")}) {
        const std::string header = "Origin: " + origin + "\r\n";
        EXPECT_EQ(Status(Request("POST", "/api/progress", header, kLine)), 403) << origin;
        EXPECT_EQ(Status(Request("POST", "/api/login", header, kPassword)), 403) << origin;
        EXPECT_EQ(Status(Request("POST", "/api/lock", cookie + header)), 403) << origin;
        EXPECT_EQ(Status(Request("PUT", "/api/roster", cookie + header, RosterBytes(NumberedPupils(1)))), 403)
            << origin;
    }
    ExpectNothingWritten();
    // The pages' own origin is fine (Host "127.0.0.1" in Request(); the port is the server's).
    const std::string own = "POST /api/progress HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
                            "\r\nConnection: close\r\nContent-Length: " + std::to_string(kLine.size()) + "\r\n\r\n" +
                            kLine;
    EXPECT_EQ(Status(own), 204);
}

// As many connections from this machine as from thousands of clients: the
// share of one client is lifted.
class HostileCrowd : public Hostile {
protected:
    HostileCrowd() : Hostile({"--max-client-connections", "100000"}) {}
};

// Thousands of connections that send part of a request and then nothing: the
// server keeps answering others while it holds them, and drops them at the
// deadline. (A server with a worker thread per connection would answer
// nobody while a few hundred of them are open.)
TEST_F(HostileCrowd, ManyHalfSentRequestsDoNotStopTheServer) {
    const std::size_t limit = RaiseOpenFileLimit();
    const std::size_t wanted = std::min<std::size_t>(10000, limit > 400 ? limit - 300 : 100);
    const std::vector<std::string> halves = {
        "POST /api/progress HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n" + kLine.substr(0, 30),
        "GET /api/hel",
        "PUT /api/roster HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-",
        "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 12\r\n\r\nteacher",
    };
    // The connections the server holds open now, from its open files.
    auto serverFiles = [&] {
        std::size_t n = 0;
        std::error_code ignored;
        for (auto it =
                 std::filesystem::directory_iterator("/proc/" + std::to_string(site.server->pid()) + "/fd", ignored);
             it != std::filesystem::directory_iterator(); it.increment(ignored)) {
            ++n;
        }
        return n;
    };
    const std::size_t idle = serverFiles();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(site.port()));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    std::vector<int> sockets;
    for (std::size_t i = 0; i < wanted; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0) << i;
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << i;
        const std::string& half = halves[i % halves.size()];
        ASSERT_EQ(send(fd, half.data(), half.size(), MSG_NOSIGNAL), static_cast<ssize_t>(half.size()));
        sockets.push_back(fd);
        // In steps the server can take: once its queue of connections waiting
        // to be accepted is full, a connect would wait a second for a retry.
        if (sockets.size() % 250 == 0) {
            const auto caughtUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (AcceptQueue(site.port()) > 100 && std::chrono::steady_clock::now() < caughtUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (AcceptQueue(site.port()) > 0 && std::chrono::steady_clock::now() < settled) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // All of them, unless the machine is so busy that the first ones reached
    // their deadline while the last ones were made: a worker per connection
    // would be stopped by a few hundred.
    const std::size_t held = serverFiles() - idle;
    std::printf("half-sent connections: %zu made (open-file limit %zu), %zu held at once\n", wanted, limit, held);
    EXPECT_GE(held, std::min<std::size_t>(wanted, 1000));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Status(Request("GET", "/api/hello")), 200);
    EXPECT_EQ(Status(Request("GET", "/drill.wasm")), 200);
    EXPECT_EQ(Status(Request("POST", "/api/progress", "", kLine)), 204);
    // Answered well before the deadline lets the half-sent ones go.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    before["Progress"] += kLine;
    ExpectNothingWritten();

    // By the deadline (10 s for a whole request) the server has let them all go.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (serverFiles() > idle && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(serverFiles(), idle);
    for (const int fd : sockets) close(fd);
    ExpectStillAnswers();
}

// A client that sends a byte now and then never finishes within the deadline.
TEST_F(Hostile, ATricklingClientIsCutOffAtTheDeadline) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(site.port()));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const std::string request = "GET /api/hello HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(200, 'z');
    const auto start = std::chrono::steady_clock::now();
    bool cut = false;
    for (const char c : request) {
        if (send(fd, &c, 1, MSG_NOSIGNAL) != 1) {
            cut = true;
            break;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 250) > 0) {
            char buffer[64];
            if (recv(fd, buffer, sizeof buffer, 0) <= 0) {
                cut = true;
                break;
            }
        }
    }
    const auto took = std::chrono::steady_clock::now() - start;
    close(fd);
    EXPECT_TRUE(cut);
    EXPECT_LT(took, std::chrono::seconds(25));  // uncut, the request would take 50 s
    ExpectStillAnswers();
}

// Files planted in the folder (it may be on a share pupils write to) are not
// followed: a link in place of a file is neither read nor written through.
TEST_F(Hostile, LinksPlantedInTheFolderAreNotFollowed) {
    const auto outside = site.room.dir().parent_path() / "outside.txt";
    { std::ofstream(outside) << "secret\r\n"; }
    std::filesystem::remove(site.room.Path("Progress"));
    std::filesystem::create_symlink(outside, site.room.Path("Progress"));
    std::filesystem::remove(site.room.Path("numbo.cfg"));
    std::filesystem::create_symlink(site.room.Path("numbo.pwd"), site.room.Path("numbo.cfg"));
    auto client = site.Client();
    EXPECT_EQ(client.Post("/api/progress", kLine, "text/plain")->status, 500);
    EXPECT_EQ(client.Get("/api/file/numbo.cfg")->status, 404);
    const std::string cookie = Login(site);
    ASSERT_EQ(client.Post("/api/lock", WithCookie(cookie), "", "text/plain")->status, 200);
    EXPECT_EQ(client.Put("/api/roster", WithCookie(cookie), RosterBytes(NumberedPupils(1)), "x")->status, 500);
    // Nothing was written through the links, and the hash was not copied.
    std::ifstream in(outside);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "secret\r\n");
    EXPECT_EQ(site.room.ReadFile("numbo.cfx"), RosterBytes(NumberedPupils(2)));
    EXPECT_TRUE(std::filesystem::is_symlink(site.room.Path("numbo.cfg")));
    ExpectStillAnswers();
}

// A link planted under the name of a save's temporary file would lead the
// save to write the roster over any file the server may write (here its own
// password file): the save fails instead, and that file stays.
TEST_F(Hostile, ASaveDoesNotWriteThroughALinkedTemporaryFile) {
    const std::string hash = site.room.ReadFile("numbo.pwd");
    std::filesystem::create_symlink(site.room.Path("numbo.pwd"), site.room.Path("numbo.cfg.new"));
    std::filesystem::create_symlink(site.room.Path("numbo.pwd"), site.room.Path("numbo.cfx.new"));
    auto client = site.Client();
    const std::string cookie = Login(site);
    ASSERT_EQ(client.Post("/api/lock", WithCookie(cookie), "", "text/plain")->status, 200);
    EXPECT_EQ(client.Put("/api/roster", WithCookie(cookie), RosterBytes(NumberedPupils(1)), "x")->status, 500);
    EXPECT_EQ(site.room.ReadFile("numbo.pwd"), hash);
    EXPECT_EQ(site.room.ReadFile("numbo.cfg"), before.at("numbo.cfg"));
    // Once the links are gone, saving works again.
    std::filesystem::remove(site.room.Path("numbo.cfg.new"));
    std::filesystem::remove(site.room.Path("numbo.cfx.new"));
    EXPECT_EQ(client.Put("/api/roster", WithCookie(cookie), RosterBytes(NumberedPupils(1)), "x")->status, 204);
    EXPECT_EQ(site.room.ReadFile("numbo.cfg"), RosterBytes(NumberedPupils(1)));
}

// The one lock check of a save: a session that never took the lock, or whose
// lock another program holds, writes nothing.
TEST_F(Hostile, ARosterFromASessionWithoutTheLockIsRefusedAndWritesNothing) {
    auto client = site.Client();
    const std::string cookie = Login(site);
    const std::string list = RosterBytes(NumberedPupils(1));
    EXPECT_EQ(client.Put("/api/roster", WithCookie(cookie), list, "x")->status, 409);
    const std::string other = Login(site);
    ASSERT_EQ(client.Post("/api/lock", WithCookie(other), "", "text/plain")->status, 200);
    EXPECT_EQ(client.Put("/api/roster", WithCookie(cookie), list, "x")->status, 409);
    ExpectNothingWritten();
}

// numbo.lck made unusable by anybody who may write in the folder (a link,
// dangling or to another file, a folder): the list counts as open elsewhere,
// and nothing is made or locked through the link.
TEST_F(Hostile, ALockFileThatCannotBeLockedMeansTheListIsOpenElsewhere) {
    const auto other = site.room.dir().parent_path() / "other-file";
    { std::ofstream(other) << "other"; }
    const auto made = site.room.dir().parent_path() / "made-by-the-lock";
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"a dangling link", [&] { std::filesystem::create_symlink(made, site.room.Path("numbo.lck")); }},
        {"a link to another file", [&] { std::filesystem::create_symlink(other, site.room.Path("numbo.lck")); }},
        {"a folder", [&] { std::filesystem::create_directory(site.room.Path("numbo.lck")); }},
    };
    auto client = site.Client();
    const std::string cookie = Login(site);
    for (const auto& [what, plant] : cases) {
        std::filesystem::remove_all(site.room.Path("numbo.lck"));
        plant();
        EXPECT_EQ(client.Post("/api/lock", WithCookie(cookie), "", "text/plain")->status, 409) << what;
        EXPECT_EQ(client.Put("/api/roster", WithCookie(cookie), RosterBytes(NumberedPupils(1)), "x")->status, 409)
            << what;
        EXPECT_FALSE(std::filesystem::exists(made)) << what;
        const int probe = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0) << what;
        ::close(probe);
    }
    EXPECT_EQ(site.room.ReadFile("numbo.cfg"), before.at("numbo.cfg"));
}

// A local user renames a link to a secret file over numbo.cfg again and again
// while the teacher saves: the backup is copied from the file the save opened
// and checked, never from the link's target.
TEST_F(Hostile, ALinkSwappedInDuringSavesNeverPutsItsTargetIntoTheBackup) {
    const auto secret = site.room.dir().parent_path() / "secret.txt";
    { std::ofstream(secret) << "SECRET-SECRET-SECRET"; }
    auto client = site.Client();
    const std::string cookie = Login(site);
    ASSERT_EQ(client.Post("/api/lock", WithCookie(cookie), "", "text/plain")->status, 200);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const auto link = site.room.dir().parent_path() / "swap-link";
        const auto plain = site.room.dir().parent_path() / "swap-file";
        std::error_code ignored;
        while (!stop) {
            std::filesystem::remove(link, ignored);
            std::filesystem::create_symlink(secret, link, ignored);
            std::filesystem::rename(link, site.room.Path("numbo.cfg"), ignored);
            { std::ofstream(plain, std::ios::binary) << RosterBytes(NumberedPupils(2)); }
            std::filesystem::rename(plain, site.room.Path("numbo.cfg"), ignored);
        }
    });
    int saved = 0, leaked = 0;
    for (int i = 0; i < 200 && leaked == 0; ++i) {
        const auto r = client.Put("/api/roster", WithCookie(cookie), RosterBytes(NumberedPupils(1 + i % 3)), "x");
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->status == 204 || r->status == 500) << r->status;
        saved += r->status == 204;
        std::ifstream in(site.room.Path("numbo.cfx"), std::ios::binary);
        const std::string backup((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        leaked += backup.find("SECRET") != std::string::npos;
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(leaked, 0) << "after " << saved << " saves";
    EXPECT_GT(saved, 0);
}

// A failed save is logged in words an administrator can act on.
TEST_F(Hostile, AFailedSaveSaysWhatFailedOnTheLog) {
    std::filesystem::create_directory(site.room.Path("numbo.cfg.new"));
    auto client = site.Client();
    const std::string cookie = Login(site);
    ASSERT_EQ(client.Post("/api/lock", WithCookie(cookie), "", "text/plain")->status, 200);
    EXPECT_EQ(client.Put("/api/roster", WithCookie(cookie), RosterBytes(NumberedPupils(1)), "x")->status, 500);
    EXPECT_EQ(site.room.ReadFile("numbo.cfg"), before.at("numbo.cfg"));
    const std::string log = site.server->Stderr();
    // The folder and the file are named.
    EXPECT_NE(log.find("numbo-server: cannot save " + site.room.dir().string() +
                       "/numbo.cfg: numbo.cfg.new: Is a directory\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Runtime error"), std::string::npos) << log;
}

// The admin learns from the login's answer and from the log why the
// password file is refused, rather than that there is none.
TEST(HostilePassword, AnUnsafePasswordFileIsRefusedAndTheAnswerSaysWhy) {
    testsupport::Classroom room;
    const auto web = room.dir().parent_path() / "web";
    MakeWebFolder(web);
    SetPassword(room.dir());
    const fs::path file = room.Path("numbo.pwd"), aside = room.dir().parent_path() / "numbo.pwd";
    ServerProcess server(room.dir(), web);
    ASSERT_TRUE(server.Started());
    httplib::Client client("127.0.0.1", server.port());
    struct Case {
        const char* name;
        std::function<void()> spoil, mend;
        const char* why;
    };
    std::vector<Case> cases = {
        {"mode", [&] { ::chmod(file.c_str(), 0644); }, [&] { ::chmod(file.c_str(), 0600); }, "mode must be 0600"},
        {"link",
         [&] {
             fs::rename(file, aside);
             fs::create_symlink(aside, file);
         },
         [&] {
             fs::remove(file);
             fs::rename(aside, file);
         },
         "symbolic link"},
    };
    if (::geteuid() == 0) {
        cases.push_back({"owner", [&] { ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0); },
                         [&] { ASSERT_EQ(::chown(file.c_str(), 0, 0), 0); }, "does not belong"});
    }
    for (const Case& c : cases) {
        c.spoil();
        const auto r = client.Post("/api/login", kPassword, "text/plain");
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->status, 503) << c.name;
        EXPECT_FALSE(r->has_header("Set-Cookie")) << c.name;
        EXPECT_NE(r->body.find("refused"), std::string::npos) << c.name << ": " << r->body;
        EXPECT_NE(r->body.find(c.why), std::string::npos) << c.name << ": " << r->body;
        EXPECT_EQ(r->body.find("no teacher password is set"), std::string::npos) << c.name << ": " << r->body;
        const std::string log = server.Stderr();
        EXPECT_NE(log.find("refused"), std::string::npos) << c.name << ": " << log;
        EXPECT_NE(log.find(c.why), std::string::npos) << c.name << ": " << log;
        c.mend();
        EXPECT_EQ(client.Post("/api/login", kPassword, "text/plain")->status, 204) << c.name;
    }
    // A missing one is said to be missing.
    fs::remove(file);
    const auto missing = client.Post("/api/login", kPassword, "text/plain");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 503);
    EXPECT_NE(missing->body.find("no teacher password is set"), std::string::npos) << missing->body;
    // Set again, it is private and works, with no restart.
    SetPassword(room.dir(), "another-password");
    EXPECT_EQ(client.Post("/api/login", "another-password", "text/plain")->status, 204);
}

// Two classroom folders, each served by a server of its own: the password
// file of one moved into the other lets neither password in there.
TEST(HostilePassword, APasswordFileMovedToAnotherFolderLogsInNowhere) {
    testsupport::Classroom mine, other;
    const auto web = mine.dir().parent_path() / "web";
    MakeWebFolder(web);
    SetPassword(mine.dir());
    SetPassword(other.dir(), "other-password");
    fs::rename(other.Path("numbo.pwd"), mine.Path("numbo.pwd"));
    ServerProcess server(mine.dir(), web);
    ASSERT_TRUE(server.Started());
    httplib::Client client("127.0.0.1", server.port());
    for (const char* password : {kPassword, "other-password"}) {
        const auto r = client.Post("/api/login", password, "text/plain");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 503) << password;
        EXPECT_NE(r->body.find("was set for the folder " + fs::canonical(other.dir()).string()), std::string::npos)
            << r->body;
    }
    EXPECT_NE(server.Stderr().find("--dir " + mine.dir().string() + " --set-password"), std::string::npos)
        << server.Stderr();
    // The same folder by another spelling is the same folder.
    std::string err;
    ASSERT_EQ(RunServerCommand({"--dir", (mine.dir() / ".." / mine.dir().filename()).string(), "--set-password"},
                               std::string(kPassword) + "\n", &err),
              0)
        << err;
    EXPECT_EQ(client.Post("/api/login", kPassword, "text/plain")->status, 204);
}

// A wrong --web serves no class's files: the server does not start on a
// folder that is a class, a classroom or a school folder or holds a
// classroom's files, and from the pages' folder it serves only what the
// pages' list names.
TEST(HostileWeb, AWebFolderWithClassDataOrInAClassIsRefusedAndOnlyListedFilesAreServed) {
    testsupport::Classroom room;
    const fs::path base = room.dir().parent_path();
    const fs::path web = base / "web";
    MakeWebFolder(web);
    SetPassword(room.dir());
    fs::create_directories(base / "school" / "4a");
    fs::copy_file(room.Path("numbo.pwd"), base / "school" / "4a" / "numbo.pwd");
    fs::create_directory(base / "school" / "new");
    const fs::path spoiled = base / "spoiled";
    fs::copy(web, spoiled, fs::copy_options::recursive);
    std::ofstream(spoiled / "Progress") << "EVE : a drill\r\n";
    struct Case {
        std::vector<std::string> args;
        std::string why;
    };
    const std::string dir = room.dir().string(), school = (base / "school").string();
    const std::vector<Case> refused = {
        {{"--dir", dir, "--web", dir}, "is the classroom folder"},
        {{"--dir", dir, "--web", dir + "/."}, "is the classroom folder"},
        {{"--school", school, "--web", school}, "is the school folder"},
        {{"--school", school, "--web", school + "/4a"}, "a class"},
        {{"--school", school, "--web", school + "/new"}, "a class"},
        {{"--dir", dir, "--web", school + "/4a"}, "holds numbo.pwd"},
        {{"--dir", dir, "--web", spoiled.string()}, "holds Progress"},
        {{"--dir", dir, "--web", base.string()}, "has no numbo-web.list"},
    };
    for (const Case& c : refused) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--port", "0"});
        std::string err;
        EXPECT_EQ(RunServerCommand(args, "", &err), 1) << c.args.back();
        EXPECT_NE(err.find(c.why), std::string::npos) << c.args.back() << ": " << err;
    }

    ServerProcess server(room.dir(), web);
    ASSERT_TRUE(server.Started());
    for (const char* listed : {"/", "/drill.html", "/numbo.hlp", "/icon.png"}) {
        EXPECT_EQ(StatusOf(RawExchange(server.port(), Request("GET", listed), 15000)), 200) << listed;
    }
    for (const char* unlisted : {"/notes.txt", "/numbo-web.list", "/.htpasswd", "/sub/inner.html"}) {
        EXPECT_EQ(StatusOf(RawExchange(server.port(), Request("GET", unlisted), 15000)), 404) << unlisted;
    }
}

TEST(HostilePassword, SetPasswordRefusesShortOnes) {
    testsupport::Classroom room;
    std::string err;
    EXPECT_EQ(RunServerCommand({"--dir", room.dir().string(), "--set-password"}, "short\n", &err), 1);
    EXPECT_NE(err.find("at least 8 characters"), std::string::npos) << err;
    EXPECT_FALSE(room.Exists("numbo.pwd"));
    EXPECT_EQ(RunServerCommand({"--dir", room.dir().string(), "--set-password"}, "", &err), 1);
    EXPECT_EQ(RunServerCommand({"--dir", room.dir().string(), "--web", "x", "--set-password"}, "", &err), 2);
}

}  // namespace
