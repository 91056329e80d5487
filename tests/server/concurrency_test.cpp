// 100 clients append 50 distinct lines each, all at once: every line lands in
// Progress exactly once and whole.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/server_harness.h"

namespace {

using namespace servertest;

// A hundred threads post to one running server at the same moment, and Progress is then read back
// and split into lines. Each line names its client and number, so a lost, doubled or mixed line
// shows by its text. The file is read only after the threads are joined.
constexpr int kClients = 100;
constexpr int kLines = 50;

// Client 7 with n = 42 gives "PUPIL 007 ... at 9:00:42 ..."; the CR LF is left to the caller.
std::string LineOf(int client, int n) {
    char line[96];
    std::snprintf(line, sizeof line, "PUPIL %03d : Addition [0/9/0/9/10/0/5/2] at 9:%02d:%02d on 1992/01/15", client,
                  n / 60, n % 60);
    return line;
}

TEST(Concurrency, HundredClientsAppendingAtOnceLoseAndMixNothing) {
    // All of them from this machine, one client as the budget counts: without one.
    Site site({"--append-budget", "0"});
    ASSERT_TRUE(site.server->Started());
    std::latch ready(kClients);
    std::atomic<int> accepted{0}, failed{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            auto client = site.Client();
            ready.arrive_and_wait();
            for (int n = 0; n < kLines; ++n) {
                const auto r = client.Post("/api/progress", LineOf(c, n) + "\r\n", "text/plain");
                if (r && r->status == 204) {
                    ++accepted;
                } else {
                    ++failed;
                }
            }
        });
    }
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(accepted.load(), kClients * kLines);

    const std::string progress = site.room.ReadFile("Progress");
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.substr(progress.size() - 2), "\r\n");
    std::map<std::string, int> seen;
    std::size_t at = 0;
    while (at < progress.size()) {
        const std::size_t end = progress.find("\r\n", at);
        // Ends the test at a cut-off last line: npos + 2 would wrap to 1 and the loop would start
        // over.
        ASSERT_NE(end, std::string::npos);
        ++seen[progress.substr(at, end - at)];
        at = end + 2;
    }
    // Must come before the loop below, where seen[...] adds an entry for a line that is missing.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kClients * kLines));
    for (int c = 0; c < kClients; ++c) {
        for (int n = 0; n < kLines; ++n) EXPECT_EQ(seen[LineOf(c, n)], 1) << LineOf(c, n);
    }
    // Each client's lines keep their order.
    for (int c = 0; c < kClients; ++c) {
        std::size_t last = 0;
        for (int n = 0; n < kLines; ++n) {
            const std::size_t here = progress.find(LineOf(c, n));
            // The 1 added lets a line at offset 0 pass the first comparison, and turns npos for a
            // missing line into 0, which fails.
            EXPECT_GT(here + 1, last) << LineOf(c, n);
            last = here + 1;
        }
    }
}

}  // namespace
