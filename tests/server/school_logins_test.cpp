// Password checks across a school: guesses at many classes, by one client or
// by many, wait behind each other, not in front of the login of a teacher
// whose class nobody attacks.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/server/school_harness.h"

namespace {

using namespace servertest;

constexpr int kAttackedClasses = 16;
constexpr int kGuessesPerClass = 5;

// A login sent in whole through the trusted proxy (127.0.0.1) for the client
// `forwardedFor`; its connection, or -1.
int SendLogin(int port, const std::string& name, const std::string& forwardedFor, const std::string& password) {
    const int fd = Connect(port);
    if (fd < 0) return -1;
    const std::string request = "POST /" + name +
                                "/api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                "X-Forwarded-For: " +
                                forwardedFor + "\r\nContent-Length: " + std::to_string(password.size()) + "\r\n\r\n" +
                                password;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    return fd;
}

// A request the server answers on its I/O threads, without a pool: through
// the trusted proxy, for `forwardedFor`; its connection, or -1.
int SendHello(int port, const std::string& name, const std::string& forwardedFor) {
    const int fd = Connect(port);
    if (fd < 0) return -1;
    const std::string request = "GET /" + name +
                                "/api/hello HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                "X-Forwarded-For: " +
                                forwardedFor + "\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    return fd;
}

// The connections' answers as they come: the status of each (0 while none
// came, -1 for a connection closed unanswered) and the order they came in.
struct Answers {
    std::vector<int> fds;
    std::vector<int> statuses;
    std::vector<std::size_t> order;
    std::vector<std::string> read;

    std::size_t Add(int fd) {
        fds.push_back(fd);
        statuses.push_back(0);
        read.emplace_back();
        return fds.size() - 1;
    }
    // Reads answers until `done()` or 60 s have passed.
    template <class Done>
    void AwaitUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::vector<pollfd> waiting;
            std::vector<std::size_t> which;
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (statuses[i] != 0) continue;
                waiting.push_back({fds[i], POLLIN, 0});
                which.push_back(i);
            }
            if (waiting.empty() || ::poll(waiting.data(), waiting.size(), 200) <= 0) continue;
            for (std::size_t k = 0; k < waiting.size(); ++k) {
                if ((waiting[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                const std::size_t i = which[k];
                char buffer[4096];
                const ssize_t n = ::recv(fds[i], buffer, sizeof buffer, 0);
                if (n > 0) read[i].append(buffer, static_cast<std::size_t>(n));
                if (read[i].find("\r\n\r\n") != std::string::npos || n <= 0) {
                    statuses[i] = read[i].empty() ? -1 : StatusOf(read[i]);
                    order.push_back(i);
                }
            }
        }
    }
    ~Answers() {
        for (const int fd : fds) ::close(fd);
    }
};

struct Attack {
    const char* name;
    bool oneClient;  // one client guesses at every class; else a client of its own for each class
};

void PrintTo(const Attack& attack, std::ostream* out) { *out << attack.name; }

class SchoolLogins : public ::testing::TestWithParam<Attack> {};

TEST_P(SchoolLogins, AnUnattackedClassesTeacherIsCheckedBeforeTheGuessesWaitingAtOtherClasses) {
    std::vector<std::string> classes{"quiet"};
    for (int c = 0; c < kAttackedClasses; ++c) classes.push_back("c" + std::to_string(c));
    // The school's own limit on one client's wrong passwords is raised: the
    // order of the checks is what is seen here.
    SchoolSite site(classes, {"--trust-proxy", "127.0.0.1", "--school-wrong-passwords", "1000"});
    ASSERT_TRUE(site.server->Started());

    Answers answers;
    for (int c = 0; c < kAttackedClasses; ++c) {
        const std::string client = GetParam().oneClient ? "198.51.100.7" : "198.51.100." + std::to_string(10 + c);
        for (int g = 0; g < kGuessesPerClass; ++g) {
            const int fd = SendLogin(site.port(), "c" + std::to_string(c), client, "wrong-password");
            ASSERT_GE(fd, 0);
            answers.Add(fd);
        }
    }
    // The guesses are being checked: the first one is answered.
    answers.AwaitUntil([&] { return !answers.order.empty(); });
    ASSERT_FALSE(answers.order.empty());
    const int fd = SendLogin(site.port(), "quiet", "198.51.100.200", ClassPassword("quiet"));
    ASSERT_GE(fd, 0);
    const std::size_t teacher = answers.Add(fd);
    // The checks go on while the server takes the teacher's login in, which
    // on a slow machine (or under strace) takes a few of them: the guesses
    // ahead are counted from the answer to a request sent right after the
    // login, by when the server has read the login too.
    const int probeFd = SendHello(site.port(), "quiet", "198.51.100.201");
    ASSERT_GE(probeFd, 0);
    const std::size_t probe = answers.Add(probeFd);
    answers.AwaitUntil([&] { return answers.statuses[teacher] != 0 && answers.statuses[probe] != 0; });
    EXPECT_EQ(answers.statuses[teacher], 204);
    EXPECT_EQ(answers.statuses[probe], 200);
    const auto at = [&](std::size_t which) {
        return std::find(answers.order.begin(), answers.order.end(), which) - answers.order.begin();
    };
    // Answered before the probe, the teacher had none ahead of it.
    std::size_t guessesAhead = 0;
    for (auto k = at(probe); k < at(teacher); ++k) {
        // Guesses beyond what may wait are refused at once (503), unchecked.
        if (answers.statuses[answers.order[k]] == 401) ++guessesAhead;
    }
    // The check running as the teacher's login came, and perhaps one or two
    // picked before it was queued; not the many still waiting.
    EXPECT_LE(guessesAhead, 3u) << "of " << kAttackedClasses * kGuessesPerClass << " guesses";
}

INSTANTIATE_TEST_SUITE_P(Attacks, SchoolLogins,
                         ::testing::Values(Attack{"OneClientAtEveryClass", true},
                                           Attack{"AClientAtEachClass", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
