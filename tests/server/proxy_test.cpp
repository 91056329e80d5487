// numbo-server behind Debian's nginx, configured as the README shows (over
// TCP, and over the server's Unix socket): two clients of the proxy are told
// apart by the X-Forwarded-For it adds, so one's wrong passwords and appends
// leave the other's alone.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/server/nginx_harness.h"
#include "tests/server/server_harness.h"

namespace {

using namespace servertest;
namespace fs = std::filesystem;

// Sends from two clients through nginx at `port` to the server of `room`
// (password kPassword, an append budget of 4 KB) and checks that they are
// told apart.
void ExpectClientsToldApart(int port, const testsupport::Classroom& room) {
    // Each client is its own: one from this machine's other address, one
    // from the loopback. Both reach the server only through nginx.
    const std::string other = OtherClientAddress();
    ASSERT_FALSE(other.empty());
    auto send = [&](const std::string& path, const std::string& body, const char* source) {
        const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                    "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                                    "\r\n\r\n" + body;
        return StatusOf(RawExchange(port, request, 10000, source));
    };
    const char* const pupil = other.c_str();
    const char* const teacher = "127.0.0.1";
    // One client's wrong passwords close the door to that client only; a
    // header it makes up itself changes nothing.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(send("/api/login", "wrong-password", pupil), 401) << i;
    EXPECT_EQ(send("/api/login", kPassword, pupil), 429);
    const std::string spoofed = "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Forwarded-For: 198.51.100.9\r\n"
                                "Connection: close\r\nContent-Length: " +
                                std::to_string(std::string(kPassword).size()) + "\r\n\r\n" + kPassword;
    EXPECT_EQ(StatusOf(RawExchange(port, spoofed, 10000, pupil)), 429);
    EXPECT_EQ(send("/api/login", kPassword, teacher), 204);
    // Each has a budget of its own (4 KB a minute here).
    const std::string full = [] {
        std::string lines;
        for (int i = 0; i < 16; ++i) lines += std::string(254, 'p') + "\r\n";
        return lines;
    }();
    EXPECT_EQ(send("/api/progress", full, pupil), 204);
    // A quarter of the budget more: the bucket refills 68 bytes a second, so
    // this stays refused however slowly the machine runs the test.
    const std::string more = full.substr(0, full.size() / 4);
    EXPECT_EQ(send("/api/progress", more, pupil), 429);
    EXPECT_EQ(send("/api/progress", "TEACHER : line\r\n", teacher), 204);
    EXPECT_EQ(room.ReadFile("Progress"), full + "TEACHER : line\r\n");
}

TEST(BehindNginx, ClientsAreToldApartByTheAddressTheProxyAdds) {
    ASSERT_EQ(access(kNginx, X_OK), 0) << kNginx << " is missing: this test needs Debian's nginx "
                                       << "(apt-get install nginx; scripts/test.sh installs it)";
    Site site({"--trust-proxy", "127.0.0.1", "--append-budget", "4"});
    ASSERT_TRUE(site.server->Started());
    Nginx nginx(site.room.dir().parent_path() / "nginx", {{"/", site.port()}});
    ASSERT_TRUE(nginx.listening()) << "nginx did not start:\n" << nginx.Log();
    ExpectClientsToldApart(nginx.port(), site.room);
}

// The same with nginx passing requests to the server's Unix socket, as the
// README shows: no --trust-proxy, and no local program but nginx can speak
// for a client.
TEST(BehindNginx, ThroughTheServersUnixSocketClientsAreToldApartAlike) {
    ASSERT_EQ(access(kNginx, X_OK), 0) << kNginx << " is missing";
    testsupport::Classroom room;
    const fs::path base = room.dir().parent_path();
    MakeWebFolder(base / "web");
    SetPassword(room.dir());
    const fs::path socket = base / "numbo.sock";
    ServerProcess server(
        ServerArguments{{"--dir", room.dir().string(), "--web", (base / "web").string(), "--listen-unix",
                         socket.string(), "--host", "127.0.0.1", "--append-budget", "4"},
                        base});
    ASSERT_TRUE(server.Started());
    Nginx nginx(base / "nginx", {{"/", socket.string()}});
    ASSERT_TRUE(nginx.listening()) << "nginx did not start:\n" << nginx.Log();
    ExpectClientsToldApart(nginx.port(), room);
}

}  // namespace
