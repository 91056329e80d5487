// SIGKILL at random moments during appends and roster saves, many times:
// Progress holds only whole lines, among them every line that got its 204;
// numbo.cfg is always one whole roster that was sent (the last one answered
// 204, or the one on its way); the restarted server goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/server_harness.h"
#include "tests/support/records.h"

namespace {

using namespace servertest;

constexpr int kRounds = 25;
constexpr int kAppenders = 8;

// Roster number `i`: 1 to 200 records, told apart by the first pupil's name.
std::string RosterNumber(int i) {
    auto pupils = testsupport::NumberedPupils(1 + (i * 37) % 200);
    char name[21];
    std::snprintf(name, sizeof name, "SAVE %05d", i);
    pupils[0].name = name;
    return testsupport::RosterBytes(pupils);
}

// The whole lines of a log (those ending in CR LF) and what follows the last.
std::vector<std::string> WholeLines(const std::string& log, std::string* rest) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
        lines.push_back(log.substr(at, end - at));
    }
    *rest = log.substr(at);
    return lines;
}

TEST(Crash, KilledServersLeaveWholeLinesAndWholeRosters) {
    testsupport::Classroom room;
    const auto web = room.dir().parent_path() / "web";
    MakeWebFolder(web);
    SetPassword(room.dir());
    std::map<std::string, int> rosterNumber;
    rosterNumber[RosterNumber(0)] = 0;
    room.WriteFile("numbo.cfg", RosterNumber(0));

    std::set<std::string> sent, acknowledged;
    std::mutex mutex;
    // lastSavedRoster: the newest roster known to be on the disk, from a 204
    // or, after a round, from the file itself (a save may have finished
    // without its answer getting out).
    int nextRoster = 1, lastSavedRoster = 0, savesAnswered = 0;
    std::mt19937 random(20261217);

    for (int round = 0; round < kRounds; ++round) {
        // The appenders are one client for the append budget: without one.
        ServerProcess server(room.dir(), web, {"--append-budget", "0"});
        ASSERT_TRUE(server.Started()) << "round " << round;
        {
            // The restarted server left no cut-off line behind.
            const std::string log = room.Exists("Progress") ? room.ReadFile("Progress") : std::string();
            ASSERT_TRUE(log.empty() || log.substr(log.size() - 2) == "\r\n") << "round " << round;
        }
        httplib::Client teacher("127.0.0.1", server.port());
        const auto login = teacher.Post("/api/login", kPassword, "text/plain");
        ASSERT_TRUE(login && login->status == 204) << "round " << round;
        const httplib::Headers cookie = WithCookie(
            login->get_header_value("Set-Cookie").substr(0, login->get_header_value("Set-Cookie").find(';')));
        ASSERT_EQ(teacher.Post("/api/lock", cookie, "", "text/plain")->status, 200) << "round " << round;

        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int a = 0; a < kAppenders; ++a) {
            threads.emplace_back([&, a] {
                httplib::Client client("127.0.0.1", server.port());
                client.set_keep_alive(true);
                for (int n = 0; !stop; ++n) {
                    char line[80];
                    std::snprintf(line, sizeof line, "ROUND %02d CLIENT %d LINE %05d : Addition [ No profile ]",
                                  round, a, n);
                    // Now and then two lines in one post.
                    std::string body = std::string(line) + "\r\n";
                    if (n % 5 == 4) body += std::string(line) + " (second)\r\n";
                    {
                        const std::lock_guard<std::mutex> lock(mutex);
                        sent.insert(line);
                        if (n % 5 == 4) sent.insert(std::string(line) + " (second)");
                    }
                    const auto r = client.Post("/api/progress", body, "text/plain");
                    if (!r) return;
                    if (r->status == 204) {
                        const std::lock_guard<std::mutex> lock(mutex);
                        acknowledged.insert(line);
                        if (n % 5 == 4) acknowledged.insert(std::string(line) + " (second)");
                    }
                }
            });
        }
        int inFlight = -1;
        threads.emplace_back([&] {
            httplib::Client client("127.0.0.1", server.port());
            client.set_keep_alive(true);
            while (!stop) {
                const int number = nextRoster++;
                const std::string roster = RosterNumber(number);
                rosterNumber[roster] = number;
                inFlight = number;
                const auto r = client.Put("/api/roster", cookie, roster, "application/octet-stream");
                if (!r) return;
                if (r->status == 204) {
                    lastSavedRoster = number;
                    ++savesAnswered;
                }
                inFlight = -1;
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(30, 400)(random)));
        server.Kill();
        stop = true;
        for (std::thread& t : threads) t.join();

        std::string rest;
        const std::vector<std::string> lines = WholeLines(room.ReadFile("Progress"), &rest);
        std::set<std::string> inFile;
        for (const std::string& line : lines) {
            EXPECT_TRUE(sent.count(line)) << "round " << round << ": a line nobody sent: " << line;
            EXPECT_TRUE(inFile.insert(line).second) << "round " << round << ": twice: " << line;
        }
        for (const std::string& line : acknowledged) {
            EXPECT_TRUE(inFile.count(line)) << "round " << round << ": answered 204 but missing: " << line;
        }
        const std::string cfg = room.ReadFile("numbo.cfg");
        ASSERT_TRUE(rosterNumber.count(cfg)) << "round " << round << ": numbo.cfg is no roster that was sent";
        const int inCfg = rosterNumber[cfg];
        EXPECT_TRUE(inCfg == lastSavedRoster || inCfg == inFlight)
            << "round " << round << ": numbo.cfg holds roster " << inCfg << ", last saved " << lastSavedRoster;
        lastSavedRoster = inCfg;
        if (room.Exists("numbo.cfx")) {  // none before the first save got that far
            EXPECT_TRUE(rosterNumber.count(room.ReadFile("numbo.cfx"))) << "round " << round;
        }
        if (::testing::Test::HasFailure()) break;
    }
    // The saves and appends did happen, round after round.
    EXPECT_GT(savesAnswered, kRounds);
    EXPECT_GT(acknowledged.size(), static_cast<std::size_t>(kRounds * kAppenders));

    ServerProcess last(room.dir(), web);
    ASSERT_TRUE(last.Started());
    httplib::Client client("127.0.0.1", last.port());
    EXPECT_EQ(client.Post("/api/progress", "AFTER THE LAST CRASH\r\n", "text/plain")->status, 204);
    std::string rest;
    const std::vector<std::string> lines = WholeLines(room.ReadFile("Progress"), &rest);
    EXPECT_EQ(rest, "");
    EXPECT_EQ(lines.back(), "AFTER THE LAST CRASH");
}

}  // namespace
