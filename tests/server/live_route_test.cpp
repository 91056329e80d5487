// GET api/live on a running school server, over real sockets: only the
// class's own teacher gets the stream, and only the class's own answers; the
// stream ends, with its last chunk, when the session ends and when the
// server stops; and it passes through nginx as the README configures it,
// each event as it comes.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/server/nginx_harness.h"
#include "tests/server/school_harness.h"

namespace {

using namespace servertest;

// A stream being read: the request sent, what came so far, read on until a
// text shows or the time is up.
class Stream {
public:
    Stream(int port, const std::string& target, const std::string& cookie) : fd_(Connect(port)) {
        const std::string request = "GET " + target +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n" +
                                    (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") + "\r\n";
        if (fd_ >= 0) (void)send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
    }
    ~Stream() {
        if (fd_ >= 0) close(fd_);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Reads until `text` has come (true) or 10 s passed or the server closed
    // the connection (false).
    bool WaitFor(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got_.find(text) == std::string::npos) {
            if (fd_ < 0 || closed_ || std::chrono::steady_clock::now() >= deadline) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[8192];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closed_ = true;
                continue;
            }
            got_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    // The stream's end: its last chunk.
    bool WaitForEnd() { return WaitFor("\r\n0\r\n\r\n"); }
    const std::string& got() const { return got_; }

private:
    int fd_;
    bool closed_ = false;
    std::string got_;
};

constexpr char kStart[] = "ANNA : Multiplication [0/9/0/9/20/0/5/2] at 10:37:00 on 2026/11/05\r\n";
constexpr char kMiss[] = "2026-11-05\t10:37:12\tANNA\t3\t7x8\t56\t54\twrong\t2350\t1\r\n";

// A pupil's page posting to the class `prefix` ("/4a"): 204 or the status.
int Post(int port, const std::string& path, const std::string& body) {
    httplib::Client client("127.0.0.1", port);
    auto r = client.Post(path, body, "text/plain");
    return r ? r->status : 0;
}

class LiveRoute : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site_.server->Started());
        cookieA_ = LoginToClass(site_, "4a", ClassPassword("4a"));
        ASSERT_FALSE(cookieA_.empty());
    }
    SchoolSite site_;
    std::string cookieA_;
};

TEST_F(LiveRoute, OnlyTheClasssOwnTeacherGetsTheStream) {
    httplib::Client client = site_.Client();
    auto none = client.Get("/4a/api/live");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 401);
    const std::string cookieB = LoginToClass(site_, "4b", ClassPassword("4b"));
    ASSERT_FALSE(cookieB.empty());
    auto other = client.Get("/4a/api/live", WithCookie(cookieB));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 401);

    Stream own(site_.port(), "/4a/api/live", cookieA_);
    ASSERT_TRUE(own.WaitFor("event: class\ndata: {\"pupils\":[]}\n\n")) << own.got();
    EXPECT_EQ(StatusOf(own.got()), 200);
    EXPECT_EQ(HeaderOf(own.got(), "Content-Type"), "text/event-stream; charset=utf-8");
    EXPECT_EQ(HeaderOf(own.got(), "Cache-Control"), "no-store");
    EXPECT_EQ(HeaderOf(own.got(), "X-Accel-Buffering"), "no");
}

TEST_F(LiveRoute, EachAnswerReachesTheClasssOwnTeacherOnly) {
    Stream watching(site_.port(), "/4a/api/live", cookieA_);
    ASSERT_TRUE(watching.WaitFor("event: class"));
    // BEN of 4b answers first: 4a's teacher never hears of him.
    ASSERT_EQ(Post(site_.port(), "/4b/api/progress",
                   "BEN : Addition [0/9/0/9/10/0/5/2] at 10:37:00 on 2026/11/05\r\n"),
              204);
    ASSERT_EQ(Post(site_.port(), "/4a/api/progress", kStart), 204);
    ASSERT_TRUE(watching.WaitFor("\"name\":\"ANNA\",\"drill\":3,\"done\":0,\"total\":20,\"errors\":0"))
        << watching.got();
    ASSERT_EQ(Post(site_.port(), "/4a/api/answers", kMiss), 204);
    ASSERT_TRUE(watching.WaitFor("\"errors\":1,\"missed\":\"7x8\"")) << watching.got();
    EXPECT_EQ(watching.got().find("BEN"), std::string::npos);
}

TEST_F(LiveRoute, ALogOutEndsTheStream) {
    Stream watching(site_.port(), "/4a/api/live", cookieA_);
    ASSERT_TRUE(watching.WaitFor("event: class"));
    httplib::Client client = site_.Client();
    httplib::Headers headers = WithCookie(cookieA_);
    auto out = client.Post("/4a/api/logout", headers, "", "text/plain");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->status, 204);
    EXPECT_TRUE(watching.WaitForEnd()) << watching.got();
}

TEST_F(LiveRoute, TheServersEndEndsTheStreamAndTheServerEndsCleanly) {
    Stream watching(site_.port(), "/4a/api/live", cookieA_);
    ASSERT_TRUE(watching.WaitFor("event: class"));
    EXPECT_EQ(site_.server->Stop(), 0) << site_.server->Stderr();
    EXPECT_TRUE(watching.WaitForEnd()) << watching.got();
}

TEST_F(LiveRoute, PassesThroughNginxAsTheReadmeSetsItUp) {
    // The README's location for the live view: no buffering, a long read.
    Nginx nginx(site_.base / "nginx",
                {{"/", site_.port()},
                 {"~ ^/[a-z0-9-]+/api/live$", site_.port(), "proxy_buffering off; proxy_read_timeout 1h;"}});
    ASSERT_TRUE(nginx.listening()) << nginx.Log();
    Stream watching(nginx.port(), "/4a/api/live", cookieA_);
    ASSERT_TRUE(watching.WaitFor("event: class\ndata: {\"pupils\":[]}\n\n")) << watching.got() << nginx.Log();
    // An answer's event comes through as it is made, not once a buffer fills.
    ASSERT_EQ(Post(nginx.port(), "/4a/api/answers", kMiss), 204);
    EXPECT_TRUE(watching.WaitFor("\"missed\":\"7x8\"")) << watching.got();
}

}  // namespace
