// The server beside desktop programs on the same classroom folder: one
// editor's lock for both, and appends to Progress that never mix.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/server_harness.h"
#include "tests/support/records.h"

namespace {

using namespace servertest;

// Runs numbo-headless PROGRAM on the folder with a key script of its own; the
// exit code.
int RunDesktop(const Site& site, const std::string& program, const std::string& keys, const std::string& tag,
               const std::string& snaps = {}) {
    const auto base = site.room.dir().parent_path();
    const auto script = base / ("keys-" + tag);
    { std::ofstream(script, std::ios::binary) << keys; }
    std::vector<std::string> args{NUMBO_HEADLESS,           program,  "--dir",
                                  site.room.dir().string(), "--keys", script.string()};
    if (!snaps.empty()) args.insert(args.end(), {"--out", snaps});
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Desktop, TheSetupPageAndADesktopEditorShareOneLock) {
    Site site;
    ASSERT_TRUE(site.server->Started());
    auto client = site.Client();
    const auto cookie = WithCookie(Login(site));
    ASSERT_EQ(client.Post("/api/lock", cookie, "", "text/plain")->status, 200);

    // While the page holds the lock, a desktop numbo-setup says so and leaves.
    const std::string snaps = (site.room.dir().parent_path() / "snaps").string();
    EXPECT_EQ(RunDesktop(site, "setup", "snap warning\nkey Enter\n", "setup1", snaps), 0);
    std::ifstream in(snaps + "/warning.txt");
    const std::string screen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(screen.find("already open"), std::string::npos) << screen;
    EXPECT_FALSE(site.room.Exists("numbo.cfg"));

    // Given up, the desktop editor opens (and writes its first list).
    ASSERT_EQ(client.Delete("/api/lock", cookie)->status, 204);
    EXPECT_EQ(RunDesktop(site, "setup", "key Enter\nkey Esc\n", "setup2"), 0);
    EXPECT_TRUE(site.room.Exists("numbo.cfg"));

    // While a desktop editor holds "numbo.lck" (as numbo-setup takes it), the
    // page gets 409, and the lock once it is free.
    const int desktop = open(site.room.Path("numbo.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_EQ(flock(desktop, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(client.Post("/api/lock", cookie, "", "text/plain")->status, 409);
    EXPECT_EQ(client.Put("/api/roster", cookie, testsupport::RosterBytes(testsupport::NumberedPupils(1)), "x")
                  ->status,
              409);
    close(desktop);
    EXPECT_EQ(client.Post("/api/lock", cookie, "", "text/plain")->status, 200);
}

// Desktop drills (numbo-headless) write their lines while pupils' pages post
// theirs: every line stays whole.
TEST(Desktop, DesktopDrillsAndPagesAppendWithoutMixingLines) {
    Site site;
    ASSERT_TRUE(site.server->Started());
    site.room.WriteFile("numbo.cfg", testsupport::RosterBytes({testsupport::Pupil("ANNA")}));
    // No log yet: the first drills and posts make it, and none of them may
    // empty what another wrote meanwhile.
    constexpr int kDrills = 12, kPosters = 10, kPosts = 40;
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int p = 0; p < kPosters; ++p) {
        threads.emplace_back([&, p] {
            auto client = site.Client();
            for (int n = 0; n < kPosts; ++n) {
                const std::string line = "PAGE " + std::to_string(p) + " POST " + std::to_string(n) + "\r\n";
                const auto r = client.Post("/api/progress", line, "text/plain");
                if (!r || r->status != 204) failed = true;
            }
        });
    }
    std::atomic<int> drillsOk{0};
    for (int d = 0; d < kDrills; ++d) {
        threads.emplace_back([&, d] {
            const std::string keys = "type anna\nkey Enter\ntype 1\nkey Esc\nwait 6000\nkey Esc\n";
            if (RunDesktop(site, "drill", keys, "drill" + std::to_string(d)) == 0) ++drillsOk;
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(drillsOk.load(), kDrills);

    const std::string log = site.room.ReadFile("Progress");
    const std::regex page("PAGE \\d+ POST \\d+");
    const std::regex start("ANNA : Addition \\[0/9/0/9/100/0/5/2\\] at \\d+:\\d\\d:\\d\\d on \\d{4}/\\d\\d/\\d\\d");
    const std::regex finish("   finished   0 problems at \\d+:\\d\\d:\\d\\d with   0   repeats   ELAPSED TIME= .*");
    int pages = 0, starts = 0, finishes = 0, empties = 0;
    std::size_t at = 0;
    for (std::size_t end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = log.substr(at, end - at);
        if (std::regex_match(line, page)) ++pages;
        else if (std::regex_match(line, start)) ++starts;
        else if (std::regex_match(line, finish)) ++finishes;
        else if (line.empty()) ++empties;
        else ADD_FAILURE() << "a broken line: " << line;
    }
    EXPECT_EQ(at, log.size());
    EXPECT_EQ(pages, kPosters * kPosts);
    EXPECT_EQ(starts, kDrills);
    EXPECT_EQ(finishes, kDrills);
    EXPECT_EQ(empties, kDrills);
}

}  // namespace
