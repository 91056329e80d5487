// Killing numbo-setup in the middle of saves never leaves a broken roster:
// "numbo.cfg" is always a whole roster, the one before or after a save.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "tests/support/classroom.h"
#include "tests/support/records.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Classroom;
using testsupport::NumberedPupils;
using testsupport::RosterBytes;

constexpr int kPupils = 200;
constexpr int kSaves = 120;

// Deletes the first student and saves, again and again: after k saves the
// roster is pupils k+1..200.
std::string SaveScript() {
    std::string script = "key Enter\n";
    for (int i = 0; i < kSaves; ++i) script += "type d\ntype y\ntype s\nkey Enter\n";
    return script + "key Esc\n";
}

// The number of saves a file's content stands for, or -1 when it is not a
// whole roster of the run.
int SavesIn(const std::string& bytes, const std::vector<std::string>& rosters) {
    for (std::size_t k = 0; k < rosters.size(); ++k) {
        if (bytes == rosters[k]) return static_cast<int>(k);
    }
    return -1;
}

// Starts numbo-headless on the script and returns its process id.
pid_t Start(const Classroom& room, const std::string& script) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(NUMBO_HEADLESS, NUMBO_HEADLESS, "setup", "--dir", room.dir().c_str(), "--keys", script.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

TEST(SetupCrash, AKilledSaveLeavesAWholeRoster) {
    const auto pupils = NumberedPupils(kPupils);
    std::vector<std::string> rosters;
    for (int k = 0; k <= kSaves; ++k) {
        rosters.push_back(RosterBytes(std::vector<profile::StudentRecord>(pupils.begin() + k, pupils.end())));
    }
    Classroom room;
    const std::string script = room.dir().string() + ".crash-keys";
    {
        std::ofstream out(script, std::ios::binary);
        out << SaveScript();
    }
    auto reset = [&] {
        for (const auto& entry : fs::directory_iterator(room.dir())) {
            if (entry.path().filename() != "numbo.hlp") fs::remove_all(entry.path());
        }
        room.WriteFile("numbo.cfg", rosters[0]);
    };

    // A whole run first, to learn how long the saves take.
    reset();
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    ASSERT_EQ(::waitpid(Start(room, script), &status, 0) > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    const auto full = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(room.ReadFile("numbo.cfg"), rosters[kSaves]);
    EXPECT_EQ(room.ReadFile("numbo.cfx"), rosters[kSaves - 1]);

    // Kill runs at random moments within the time a whole run takes; a run
    // that finished first makes the bound shorter (the machine may be busy).
    std::mt19937 random(20260101);
    long bound = static_cast<long>(full.count());
    int interrupted = 0;
    for (int run = 0; run < 200 && interrupted < 60; ++run) {
        reset();
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long>(0, bound)(random));
        const auto began = std::chrono::steady_clock::now();
        const pid_t pid = Start(room, script);
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) {
            ++interrupted;
        } else {
            bound = std::min(bound, static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                          std::chrono::steady_clock::now() - began)
                                                          .count()) *
                                        9 / 10);
        }

        const int saves = SavesIn(room.ReadFile("numbo.cfg"), rosters);
        EXPECT_GE(saves, 0) << "numbo.cfg is not a whole roster after " << delay.count() << " us";
        if (room.Exists("numbo.cfx") && saves > 0) {
            const int backup = SavesIn(room.ReadFile("numbo.cfx"), rosters);
            EXPECT_TRUE(backup == saves - 1 || backup == saves) << "backup " << backup << " saves " << saves;
        }
    }
    EXPECT_EQ(interrupted, 60);

    // A killed editor leaves no lock behind.
    reset();
    EXPECT_EQ(room.Run("setup", "key Enter\nkey Esc\n"), 0);
    fs::remove(script);
}

}  // namespace
