// Another program's lock on one class's Progress holds up that class only:
// posts of the classes whose Progress is locked wait for the lock, and
// meanwhile the other classes' posts are written and answered.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/server/school_harness.h"

namespace {

using namespace servertest;

// More classes than the server flushes Progress files at once.
constexpr int kLockedClasses = 12;

std::string Line(const std::string& name) {
    return name + " : Addition [0/9/0/9/10/0/5/2] at 9:05:07 on 1992/01/15\r\n";
}

std::string Post(const std::string& name, const std::string& body) {
    return "POST /" + name + "/api/progress HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(SchoolLocks, ALockedProgressHoldsUpOnlyItsOwnClass) {
    std::vector<std::string> classes{"free"};
    for (int i = 0; i < kLockedClasses; ++i) classes.push_back("l" + std::to_string(i));
    SchoolSite site(classes);
    ASSERT_TRUE(site.server->Started());
    // Every class is open and has its Progress.
    for (const std::string& name : classes)
        ASSERT_EQ(StatusOf(RawExchange(site.port(), Post(name, Line("ANNA")))), 204);

    std::vector<int> locks;
    for (int i = 0; i < kLockedClasses; ++i) {
        const int fd = ::open(site.Class("l" + std::to_string(i)).append("Progress").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        locks.push_back(fd);
    }
    std::vector<int> waiting;
    for (int i = 0; i < kLockedClasses; ++i) {
        const int fd = Connect(site.port());
        ASSERT_GE(fd, 0);
        const std::string request = Post("l" + std::to_string(i), Line("BORIS"));
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        waiting.push_back(fd);
    }
    EXPECT_EQ(StatusOf(RawExchange(site.port(), Post("free", Line("BELLA")))), 204);
    EXPECT_EQ(site.Read("free", "Progress"), Line("ANNA") + Line("BELLA"));
    // None of the locked classes' posts has been answered meanwhile: they
    // still wait for their locks.
    std::vector<pollfd> polls;
    for (const int fd : waiting) polls.push_back({fd, POLLIN, 0});
    EXPECT_EQ(::poll(polls.data(), polls.size(), 0), 0);

    // Once the locks go, the waiting posts are written (or, had they waited
    // past the server's time for a lock, answered 503 with nothing written).
    for (const int fd : locks) ::close(fd);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        std::string answer;
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(waiting[i], buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, static_cast<std::size_t>(n));
        ::close(waiting[i]);
        const int status = StatusOf(answer);
        EXPECT_TRUE(status == 204 || status == 503) << i << ": " << status;
        const std::string written = site.Read("l" + std::to_string(i), "Progress");
        EXPECT_EQ(written, status == 204 ? Line("ANNA") + Line("BORIS") : Line("ANNA")) << i;
    }
}

}  // namespace
