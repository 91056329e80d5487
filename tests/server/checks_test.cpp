// The server's own rules, without a running server: what a body must be,
// sessions, the login limit, the editor's lock over time, the password file,
// content negotiation and the command line.
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "folder/write.h"
#include "server/append_budget.h"
#include "server/body_checks.h"
#include "server/client_key.h"
#include "server/editor_lock.h"
#include "server/login_limit.h"
#include "server/options.h"
#include "server/password.h"
#include "server/progress_writer.h"
#include "server/school.h"
#include "server/sessions.h"
#include "server/web_files.h"
#include "tests/support/classroom.h"

namespace {

using namespace server;
using namespace std::chrono_literals;

// The tests call the server's rule functions directly and, for sessions, logins and the editor's
// lock, pass in the time, so a lapse is reached by adding to a start time rather than by waiting.
// Waits for another program's lock on Progress are the exception and run in real time. Most tests
// are tables of inputs and outcomes run through one loop. The fixtures prepare libsodium before
// tokens or hashes are made and hold a classroom folder open, because the lock, append and
// password functions work from its descriptor.
class Sodium : public ::testing::Test {
protected:
    // sodium_init returns 0 the first time and 1 when the library is ready already, so with
    // several tests in one process both must pass; only a negative value is a failure.
    void SetUp() override { ASSERT_GE(sodium_init(), 0); }
};

TEST(BodyChecks, ProgressBodiesAreWholePrintableLines) {
    // The limit counts the text without its CR LF: 255 bytes pass, and the same line with one more
    // byte is refused.
    const std::string longest(255, 'x');
    struct Case {
        std::string body;
        BodyCheck expected;
    };
    // An empty line is a line, but an empty body is not one. Bytes from 0x80 up pass as letters,
    // while control bytes and 0x7F are refused wherever they stand. The string with a NUL gives
    // its length, 10, because the constructor would otherwise stop at the NUL and the case would
    // fail for its missing line end instead.
    const std::vector<Case> cases = {
        {"ANNA : Addition [0/9/0/9/100/0/5/2] at 9:05:07 on 1992/01/15\r\n", BodyCheck::kOk},
        {"   finished  10 problems at 9:07:30 with   3   repeats   ELAPSED TIME= 2:23\r\n\r\n", BodyCheck::kOk},
        {"\r\n", BodyCheck::kOk},
        {"\x8E\x99\x81\xE1\xFF : x\r\n", BodyCheck::kOk},  // code page 437 letters
        {longest + "\r\n", BodyCheck::kOk},
        {"", BodyCheck::kMalformed},
        {"no line end", BodyCheck::kMalformed},
        {"a\r\nlast without\r", BodyCheck::kMalformed},
        {"bare LF\n", BodyCheck::kMalformed},
        {"bare\rCR\r\n", BodyCheck::kMalformed},
        {"tab\there\r\n", BodyCheck::kMalformed},
        {std::string("nul\0byte\r\n", 10), BodyCheck::kMalformed},
        {"escape\x1b[2J\r\n", BodyCheck::kMalformed},
        {"delete\x7f\r\n", BodyCheck::kMalformed},
        {longest + "y\r\n", BodyCheck::kMalformed},
        {"\r\n\n", BodyCheck::kMalformed},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckProgressBody(c.body), c.expected) << c.body;

    // Fills the body to the exact limit with valid lines. The loop stops with at most 201 bytes to
    // spare and the last line takes them: for a limit of 1000, four lines make 808 and the last is
    // 190 letters and CR LF.
    std::string full;
    while (full.size() + 202 <= kMaxProgressBody) full += std::string(200, 'a') + "\r\n";
    // The subtraction is unsigned, so at least two bytes must be left over here. A limit that is a
    // multiple of 202, or one more than that, would wrap it round to a huge length.
    full += std::string(kMaxProgressBody - full.size() - 2, 'b') + "\r\n";
    ASSERT_EQ(full.size(), kMaxProgressBody);
    EXPECT_EQ(CheckProgressBody(full), BodyCheck::kOk);
    // The two bytes added are a valid empty line, so the size alone decides, and the answer is
    // kTooLarge rather than kMalformed.
    EXPECT_EQ(CheckProgressBody(full + "\r\n"), BodyCheck::kTooLarge);
}

TEST(BodyChecks, RostersAreOneToTwoHundredWholeRecords) {
    // A record is 117 bytes, so 234 is two records and 233 a cut one. The last two cases pass the
    // upper end in both ways: 23401 bytes are not whole records, and 23517 are whole but 201 of
    // them.
    const std::vector<std::pair<std::size_t, bool>> cases = {
        {0, false},        {116, false},           {117, true},        {118, false}, {234, true}, {233, false},
        {200 * 117, true}, {200 * 117 + 1, false}, {201 * 117, false},
    };
    for (const auto& [size, ok] : cases) EXPECT_EQ(IsRosterBody(size), ok) << size;
    EXPECT_EQ(MaxRosterBody(), 200u * 117u);
}

// The LF is what ends a line here: a CR alone at the end still counts as unfinished, and a line
// with a bare LF counts as whole, though CheckProgressBody would not take it.
TEST(BodyChecks, AnUnfinishedLastLineIsWhatFollowsTheLastLineEnd) {
    EXPECT_EQ(WholeLinesLength(""), 0u);
    EXPECT_EQ(WholeLinesLength("cut off"), 0u);
    EXPECT_EQ(WholeLinesLength("one\r\n"), 5u);
    EXPECT_EQ(WholeLinesLength("one\r\ntw"), 5u);
    EXPECT_EQ(WholeLinesLength("one\r\ntwo\r"), 5u);
    EXPECT_EQ(WholeLinesLength("lf only\n"), 8u);
}

TEST_F(Sodium, SessionsAreFoundByTheirTokenOnlyAndEndOnTime) {
    Sessions sessions;
    const auto t0 = Clock::now();
    const std::string a = StartSession(sessions, t0), b = StartSession(sessions, t0);
    EXPECT_EQ(a.size(), 43u);
    EXPECT_NE(a, b);
    const auto idA = FindSession(sessions, a, t0), idB = FindSession(sessions, b, t0);
    ASSERT_TRUE(idA && idB);
    EXPECT_NE(*idA, *idB);
    // Near misses of a real token: nothing, one character short, one too many, the right length
    // with other letters, and another session's token with just its last character changed.
    for (const std::string& wrong :
         {std::string(), a.substr(1), a + "x", std::string(43, 'A'), b.substr(0, 42) + "?"}) {
        EXPECT_FALSE(FindSession(sessions, wrong, t0)) << wrong;
    }
    // Use keeps a session alive; idleness ends it.
    EXPECT_TRUE(FindSession(sessions, a, t0 + kSessionIdle - 1s));
    // The lookup before this one moved the last use to one second before the idle limit, so this
    // one again comes one second inside it. Counted from t0 the session would be long over.
    EXPECT_TRUE(FindSession(sessions, a, t0 + 2 * kSessionIdle - 2s));
    // The idle limit is exclusive: at exactly kSessionIdle after its last use, at t0, session b is
    // gone.
    EXPECT_FALSE(FindSession(sessions, b, t0 + kSessionIdle));
    // The ids of ended sessions are returned so that a caller can drop what it keeps by id. The
    // failed lookup of b just before must not swallow its id, and a, used later, must not be
    // listed.
    const auto ended = ExpireSessions(sessions, t0 + kSessionIdle);
    EXPECT_EQ(ended, std::vector<std::uint64_t>{*idB});
    // However busy, a session ends after its longest lifetime.
    auto t = t0;
    // Before each step t is more than ten minutes short of the lifetime, so the lookup after the
    // step still falls inside it. The loop ends with a last use at most ten minutes before the
    // limit.
    while (t < t0 + kSessionLifetime - 10min) {
        t += 10min;
        ASSERT_TRUE(FindSession(sessions, a, t));
    }
    // Recent use does not help here: the lifetime is counted from the start at t0 and ends the
    // session at exactly kSessionLifetime.
    EXPECT_FALSE(FindSession(sessions, a, t0 + kSessionLifetime));
    const std::string c = StartSession(sessions, t0);
    // A session is ended by its id, not its token, so the token has to be looked up first.
    EndSession(sessions, *FindSession(sessions, c, t0));
    EXPECT_FALSE(FindSession(sessions, c, t0));
}

TEST_F(Sodium, AFullSessionTableDropsTheSessionUsedLongestAgo) {
    Sessions sessions;
    const auto t0 = Clock::now();
    std::vector<std::string> tokens;
    // The starts lie a second apart, so that each session has a last use of its own and the one to
    // be dropped is never in doubt.
    for (std::size_t i = 0; i < kMaxSessions; ++i)
        tokens.push_back(StartSession(sessions, t0 + std::chrono::seconds(i)));
    ASSERT_TRUE(FindSession(sessions, tokens[0], t0 + 100s));  // now the second one is the least recently used
    // One session more than the table holds. Session 0 is the oldest by its start but was just
    // used, so session 1, last used at t0 + 1 s, has to go, and just that one.
    StartSession(sessions, t0 + 101s);
    EXPECT_TRUE(FindSession(sessions, tokens[0], t0 + 102s));
    EXPECT_FALSE(FindSession(sessions, tokens[1], t0 + 102s));
    EXPECT_TRUE(FindSession(sessions, tokens[2], t0 + 102s));
}

TEST(Sessions, CookieValuesAreFoundInACookieHeader) {
    // Names are compared whole, so neither a longer name nor one with a prefix matches, and a name
    // without "=" gives no value. When the name stands twice both values come back in the order of
    // the header, without their quotes; the space after a semicolon may be missing.
    EXPECT_EQ(CookieValues("a=1; numbo_session=XYZ; b=2", "numbo_session"), std::vector<std::string_view>{"XYZ"});
    EXPECT_EQ(CookieValues("numbo_session=\"Q\";numbo_session=R", "numbo_session"),
              (std::vector<std::string_view>{"Q", "R"}));
    EXPECT_TRUE(CookieValues("numbo_sessionx=1; xnumbo_session=2; numbo_session", "numbo_session").empty());
    // Secure is added only on request, because browsers generally send such a cookie back over
    // HTTPS alone, and over plain HTTP the next request would then come without its session.
    EXPECT_EQ(SessionCookie("T", false), "numbo_session=T; Path=/; HttpOnly; SameSite=Strict");
    EXPECT_EQ(SessionCookie("T", true), "numbo_session=T; Path=/; HttpOnly; SameSite=Strict; Secure");
}

TEST(LoginLimit, FiveTriesWithinAMinuteCloseTheAddressUntilTheMinuteIsOver) {
    LoginLimits limits;
    const auto t0 = Clock::now();
    const std::string key = ClientKey("192.0.2.7");
    // The tries are a second apart and all fall in one window, so the refusals that follow come
    // from their number and not from their pace.
    for (int i = 0; i < kMaxWrongLogins; ++i)
        ASSERT_TRUE(TakeLoginTry(limits, key, t0 + std::chrono::seconds(i))) << i;
    EXPECT_FALSE(TakeLoginTry(limits, key, t0 + 10s));
    EXPECT_FALSE(TakeLoginTry(limits, key, t0 + kLoginWindow - 1s));
    // Another address has its own count and is let in while the first is closed.
    EXPECT_TRUE(TakeLoginTry(limits, ClientKey("192.0.2.8"), t0 + 10s));
    // At exactly kLoginWindow after t0 the first try no longer counts, so the address may try
    // again.
    EXPECT_TRUE(TakeLoginTry(limits, key, t0 + kLoginWindow));
    // Right passwords give their tries back: they do not use the tries up.
    for (int i = 0; i < 20; ++i) {
        // Take and give back are paired with the same time. Were the try not given back, the loop
        // would run into kMaxWrongLogins and a class logging in correctly would be locked out.
        ASSERT_TRUE(TakeLoginTry(limits, key, t0 + kLoginWindow + 1s)) << i;
        GiveBackLoginTry(limits, key, t0 + kLoginWindow + 1s);
    }
}

// A try counts from the moment it is taken, not when its password has been
// checked; one of a minute that is over gives nothing back in the next.
TEST(LoginLimit, TriesCountFromWhenTheyAreTaken) {
    LoginLimits limits;
    const auto t0 = Clock::now();
    for (int i = 0; i < kMaxWrongLogins; ++i) ASSERT_TRUE(TakeLoginTry(limits, "a", t0));
    EXPECT_FALSE(TakeLoginTry(limits, "a", t0));
    // One try given back makes room for exactly one more: the next is taken and the one after it
    // refused.
    GiveBackLoginTry(limits, "a", t0);
    EXPECT_TRUE(TakeLoginTry(limits, "a", t0));
    EXPECT_FALSE(TakeLoginTry(limits, "a", t0));

    for (int i = 0; i < kMaxWrongLogins; ++i) ASSERT_TRUE(TakeLoginTry(limits, "b", t0 + kLoginWindow));
    // The time passed is when the try was taken, not when it is given back. This one belongs to
    // the window from t0, so it must not lower the count of the window that began at t0 +
    // kLoginWindow, which stays full.
    GiveBackLoginTry(limits, "b", t0);
    EXPECT_FALSE(TakeLoginTry(limits, "b", t0 + kLoginWindow));
}

// The first four groups of an IPv6 address make the key, since one client can usually pick the
// rest of its address freely and would otherwise get new tries with each one. An IPv4 address
// written in IPv6 form gets the plain IPv4 key, so both forms share one count.
TEST(LoginLimit, AnIPv6ClientCountsByItsNetwork) {
    EXPECT_EQ(ClientKey("2001:db8:1:2:aaaa::1"), ClientKey("2001:db8:1:2:bbbb::9"));
    EXPECT_NE(ClientKey("2001:db8:1:2::1"), ClientKey("2001:db8:1:3::1"));
    EXPECT_EQ(ClientKey("::ffff:192.0.2.7"), "192.0.2.7");
}

// The editor's lock over time, in a classroom folder held open, with a
// desktop editor's lock on "numbo.lck" taken as numbo-setup takes it.
class EditorLockInFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // This descriptor is what EditorLock and the append functions are given, so it has to stay
        // open until the test is over; TearDown closes it.
        folder_ = ::open(room_.dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder_, 0);
    }
    void TearDown() override { ::close(folder_); }
    // True when another program could take the lock now.
    bool LockFree() const {
        // An flock belongs to the open file description, not to the process. A fresh open
        // therefore conflicts with the server's lock just as another program would, even though
        // both are in this one process.
        const int fd = ::open(room_.Path("numbo.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // Closing the descriptor also drops the lock just taken, so the question leaves nothing
        // locked behind it.
        if (fd >= 0) ::close(fd);
        return free;
    }
    testsupport::Classroom room_;
    int folder_ = -1;
};

TEST_F(EditorLockInFolder, ALockNotRenewedWithinAMinuteLapses) {
    EditorLock lock(folder_);
    const auto t0 = Clock::now();
    ASSERT_TRUE(LockFree());
    ASSERT_TRUE(TakeLock(lock, 1, t0));
    EXPECT_FALSE(LockFree());
    EXPECT_FALSE(TakeLock(lock, 2, t0 + 30s));
    // The minute starts again from this renewal, so the lapse moves to t0 + 50 s + kLockLapse, and
    // the checks below stand one second before that moment and exactly on it.
    EXPECT_TRUE(TakeLock(lock, 1, t0 + 50s));  // renewed
    EXPECT_TRUE(HoldsLock(lock, 1, t0 + 50s + kLockLapse - 1s));
    EXPECT_FALSE(TakeLock(lock, 2, t0 + 50s + kLockLapse - 1s));
    // Asking after the lapse is enough to end it: the next line finds the lock on the file free
    // although nothing was released by hand.
    EXPECT_FALSE(HoldsLock(lock, 1, t0 + 50s + kLockLapse));
    EXPECT_TRUE(LockFree());
    EXPECT_TRUE(TakeLock(lock, 2, t0 + 50s + kLockLapse));
    ReleaseLock(lock, 1);  // not the holder: nothing changes
    EXPECT_TRUE(HoldsLock(lock, 2, t0 + 50s + kLockLapse));
    ReleaseLock(lock, 2);
    EXPECT_TRUE(LockFree());
}

TEST_F(EditorLockInFolder, ADesktopEditorsLockKeepsTheServersOff) {
    EditorLock lock(folder_);
    const int desktop = ::open(room_.Path("numbo.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_EQ(::flock(desktop, LOCK_EX | LOCK_NB), 0);
    // No session holds the server's lock here, so the refusal can come only from the flock on
    // numbo.lck. Once the desktop's descriptor is closed the same call succeeds.
    EXPECT_FALSE(TakeLock(lock, 1, Clock::now()));
    ::close(desktop);
    EXPECT_TRUE(TakeLock(lock, 1, Clock::now()));
    ReleaseLock(lock, 1);
}

// A save checks the lock as it begins: given up before (the page closed, the
// lock lapsed, the session ended), the save does not run; given up while it
// runs, the desktop's lock stays taken until it is over.
TEST_F(EditorLockInFolder, ASaveRunsOnlyUnderTheLockAndKeepsItUntilItIsOver) {
    EditorLock lock(folder_);
    const auto t0 = Clock::now();
    // Each ending is run against a lock taken afresh at t0 and leaves session 1 without it by the
    // time the save begins.
    const struct {
        const char* what;
        std::function<void()> giveUp;
    } endings[] = {
        {"given up", [&] { ReleaseLock(lock, 1); }},
        {"lapsed", [&] { LapseLock(lock, t0 + kLockLapse); }},
        {"taken by another session after it lapsed", [&] { ASSERT_TRUE(TakeLock(lock, 2, t0 + kLockLapse)); }},
    };
    for (const auto& e : endings) {
        ASSERT_TRUE(TakeLock(lock, 1, t0)) << e.what;
        e.giveUp();
        bool ran = false;
        // The save must report false and not call its function at all; a save that ran and then
        // failed could already have changed files another editor is working on.
        EXPECT_FALSE(SaveUnderLock(lock, 1, t0 + kLockLapse, [&] { ran = true; })) << e.what;
        EXPECT_FALSE(ran) << e.what;
        // Only the last ending leaves session 2 as holder. In the others this changes nothing, as
        // a release by a session that does not hold the lock has no effect.
        ReleaseLock(lock, 2);
        EXPECT_TRUE(LockFree()) << e.what;
    }

    ASSERT_TRUE(TakeLock(lock, 1, t0));
    bool heldThroughout = true;
    // The result says that the save ran, not that the lock is still held: it is true although the
    // lock is given up halfway. The function passed in calls ReleaseLock and HoldsLock on the same
    // lock and thread, so those calls have to work while a save is under way.
    EXPECT_TRUE(SaveUnderLock(lock, 1, t0 + 50s, [&] {
        ReleaseLock(lock, 1);  // DELETE /api/lock while the save runs
        // The session has lost the lock at once, as HoldsLock shows, yet the lock on the file
        // stays until the save returns, which keeps a desktop editor from reading half-written
        // files.
        heldThroughout = !LockFree();
        EXPECT_FALSE(HoldsLock(lock, 1, t0 + 50s));
    }));
    EXPECT_TRUE(heldThroughout);
    EXPECT_TRUE(LockFree());

    // A save renews the lock, as a renewal does.
    ASSERT_TRUE(TakeLock(lock, 1, t0));
    EXPECT_TRUE(SaveUnderLock(lock, 1, t0 + 50s, [] {}));
    // Without the renewal the lock would have lapsed at t0 + kLockLapse; with it the lapse is
    // counted from the save at t0 + 50 s.
    EXPECT_TRUE(HoldsLock(lock, 1, t0 + 50s + kLockLapse - 1s));
    ReleaseLock(lock, 1);
}

// Appends in a classroom folder held open.
class ProgressInFolder : public EditorLockInFolder {
protected:
    std::string Log() const { return room_.ReadFile("Progress"); }
};

TEST_F(ProgressInFolder, AnAppendCutsALineLeftUnfinishedByAWriterThatDied) {
    EXPECT_EQ(AppendToProgress(folder_, "first\r\n"), AppendOutcome::kWritten);  // created when missing
    EXPECT_EQ(Log(), "first\r\n");
    room_.WriteFile("Progress", "first\r\nhalf a li");
    // The new text may be several lines, an empty one included. The rest of the dead writer's line
    // is cut back to the last line end first, or "second" would be glued to "half a li".
    EXPECT_EQ(AppendToProgress(folder_, "second\r\n\r\n"), AppendOutcome::kWritten);
    EXPECT_EQ(Log(), "first\r\nsecond\r\n\r\n");
    // A last line longer than one block of the backwards search, and a lone CR.
    room_.WriteFile("Progress", "first\r\n" + std::string(10000, 'x') + "\r");
    // The repair cuts without appending. The unfinished line is 10001 bytes long with its lone CR,
    // which is no line end, so the search has to go on back to the LF after "first".
    RepairProgress(folder_);
    EXPECT_EQ(Log(), "first\r\n");
    room_.WriteFile("Progress", std::string(5000, 'y'));
    // There is no line end anywhere in these 5000 bytes, so the file is cut to nothing before the
    // append.
    EXPECT_EQ(AppendToProgress(folder_, "only\r\n"), AppendOutcome::kWritten);
    EXPECT_EQ(Log(), "only\r\n");
}

TEST_F(ProgressInFolder, AnAppendWaitsForAnotherAppendersLockAndGivesUpInTime) {
    room_.WriteFile("PROGRESS", "first\r\n");  // found without regard to case
    const int other = ::open(room_.Path("PROGRESS").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    // The lock is never let go here, so the append has to give up after a limited wait and must
    // leave the file untouched.
    EXPECT_EQ(AppendToProgress(folder_, "late\r\n"), AppendOutcome::kBusy);
    EXPECT_EQ(room_.ReadFile("PROGRESS"), "first\r\n");
    // Closing the descriptor gives up the flock. The 200 ms have to be shorter than the time an
    // append is willing to wait, or the next append would end in kBusy too.
    std::thread release([other] {
        std::this_thread::sleep_for(200ms);
        ::close(other);
    });
    EXPECT_EQ(AppendToProgress(folder_, "waited\r\n"), AppendOutcome::kWritten);
    // The thread has to be joined before its object goes out of scope, as destroying a joinable
    // std::thread ends the program.
    release.join();
    EXPECT_EQ(room_.ReadFile("PROGRESS"), "first\r\nwaited\r\n");
    // The append used the file found under its other spelling and did not start a second log
    // beside it.
    EXPECT_FALSE(room_.Exists("Progress"));
}

// A class first served while another program holds its Progress lock does
// not wait for it: the line is cut by the first append instead.
TEST_F(ProgressInFolder, TheRepairAtStartDoesNotWaitForAnotherProgramsLock) {
    room_.WriteFile("Progress", "first\r\nhalf a li");
    const int other = ::open(room_.Path("Progress").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(RepairProgress(folder_), AppendOutcome::kBusy);
    EXPECT_EQ(Log(), "first\r\nhalf a li");
    ::close(other);
    // kWritten is also the answer of a repair that only cut the file and added nothing.
    EXPECT_EQ(RepairProgress(folder_), AppendOutcome::kWritten);
    EXPECT_EQ(Log(), "first\r\n");
}

TEST_F(ProgressInFolder, ANonFileInPlaceOfTheLogIsNotWritten) {
    // An ordinary write-only open of a pipe nobody reads from blocks, so the append has to come
    // back with kFailed here instead of hanging.
    ASSERT_EQ(::mkfifo(room_.Path("Progress").c_str(), 0644), 0);
    EXPECT_EQ(AppendToProgress(folder_, "x\r\n"), AppendOutcome::kFailed);
    std::filesystem::remove(room_.Path("Progress"));
    std::filesystem::create_directory(room_.Path("Progress"));
    EXPECT_EQ(AppendToProgress(folder_, "x\r\n"), AppendOutcome::kFailed);
}

TEST(Password, NewPasswordsNeedEightCharactersAndNoControlBytes) {
    // The result is the problem, if there is one, so true means the password is refused. The
    // minimum counts characters, not bytes: seven umlauts are 14 bytes and still too short.
    EXPECT_TRUE(PasswordProblem("1234567"));
    EXPECT_FALSE(PasswordProblem("12345678"));
    EXPECT_FALSE(PasswordProblem("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"));  // 8 umlauts
    EXPECT_TRUE(PasswordProblem("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA4\xC3\xB6\xC3\xBC"));           // 7 of them
    // The literal is in two parts because "\05" followed by 6 would be read as one octal escape.
    // The length 9 is given so that the NUL does not end the string, which would make it too short
    // and hide what is tested.
    EXPECT_TRUE(PasswordProblem(std::string("1234\0"
                                            "5678",
                                            9)));
    EXPECT_TRUE(PasswordProblem("1234\t5678"));
    // The upper limit, unlike the lower one, is counted in bytes.
    EXPECT_TRUE(PasswordProblem(std::string(kMaxPasswordBytes + 1, 'x')));
}

class PasswordFile : public Sodium {
protected:
    void SetUp() override {
        // The base class's step has to be called by hand, since this override replaces it and
        // hashing needs libsodium ready.
        Sodium::SetUp();
        folder_ = ::open(room_.dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder_, 0);
    }
    void TearDown() override { ::close(folder_); }
    std::string Path() const { return room_.Path("numbo.pwd").string(); }
    // Beside the folder's descriptor and the file's name, a place carries the full path, which the
    // problem texts name, and the owner the file must have been set for.
    PasswordPlace Place() const { return {folder_, "numbo.pwd", Path(), ClassOwner("4a")}; }
    testsupport::Classroom room_;
    int folder_ = -1;
};

TEST_F(PasswordFile, OnlyAPrivateFileOfTheServersUserIsUsed) {
    // A missing file is told apart from an unusable one: no password has been set yet, as against
    // one that must not be used.
    EXPECT_EQ(ReadPasswordFile(Place()).state, StoredPassword::State::kMissing);
    WritePasswordFile(Place(), HashPassword("right-password"));
    struct stat st {};
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    StoredPassword stored = ReadPasswordFile(Place());
    ASSERT_EQ(stored.state, StoredPassword::State::kOk);
    EXPECT_TRUE(VerifyPassword(stored.hash, "right-password"));
    EXPECT_FALSE(VerifyPassword(stored.hash, "right-passwore"));
    EXPECT_FALSE(VerifyPassword(stored.hash, ""));
    // A hash with settings of its own (here far less work) is not ours.
    char weak[crypto_pwhash_STRBYTES];
    // libsodium writes the work limits into the hash itself, so its own check would accept this
    // one for "x". VerifyPassword has to compare the limits as well, or a cheap hash put into the
    // file would do.
    ASSERT_EQ(crypto_pwhash_str(weak, "x", 1, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN), 0);
    EXPECT_FALSE(VerifyPassword(weak, "x"));

    ::chmod(Path().c_str(), 0640);
    EXPECT_EQ(ReadPasswordFile(Place()).state, StoredPassword::State::kUnusable);
    ::chmod(Path().c_str(), 0600);
    // Only root may give a file to another user, so this part runs just for root. The owner is set
    // back afterwards, and the check after it proves the file is good again before the next
    // change.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(Path().c_str(), 65534, 65534), 0);
        EXPECT_EQ(ReadPasswordFile(Place()).state, StoredPassword::State::kUnusable);
        ASSERT_EQ(::chown(Path().c_str(), 0, 0), 0);
    }
    EXPECT_EQ(ReadPasswordFile(Place()).state, StoredPassword::State::kOk);

    // A link planted in its place, even to a good file, is not followed.
    std::filesystem::rename(Path(), room_.Path("elsewhere"));
    std::filesystem::create_symlink(room_.Path("elsewhere"), Path());
    // The file behind the link is the good one from above, with the right mode and owner, so the
    // link alone is the reason for the refusal.
    EXPECT_EQ(ReadPasswordFile(Place()).state, StoredPassword::State::kUnusable);
    std::filesystem::remove(Path());
    std::filesystem::create_directory(Path());
    EXPECT_EQ(ReadPasswordFile(Place()).state, StoredPassword::State::kUnusable);
    std::filesystem::remove(Path());
    // Not a hash at all.
    { std::ofstream(Path()) << "plain-text-password\n"; }
    ::chmod(Path().c_str(), 0600);
    // The mode was set to 0600 first, so that the text and not the permissions makes the file
    // unusable.
    EXPECT_EQ(ReadPasswordFile(Place()).state, StoredPassword::State::kUnusable);
}

// A file is valid only for the owner it names; one that names none (as the
// first numbo-server wrote them) is refused with a word to set it again.
TEST_F(PasswordFile, OnlyTheClassOrFolderItWasSetForMayUseIt) {
    // Password hashing is slow on purpose, so one hash serves all the cases; only the text around
    // it differs.
    const std::string hash = HashPassword("right-password");
    struct Case {
        std::string text;
        std::string owner;  // the place's
        bool ok;
        std::string why;
    };
    // Owners are compared whole and with their kind: 4a is not 4a-old, and class 4a is not the
    // folder /srv/4a. A bare hash, with or without a line end, gets the advice to set the password
    // again, while a wrong or second owner line makes the text no password file at all.
    const std::vector<Case> cases = {
        {PasswordFileText(hash, ClassOwner("4a")), ClassOwner("4a"), true, ""},
        {PasswordFileText(hash, FolderOwner("/srv/numbo")), FolderOwner("/srv/numbo"), true, ""},
        {PasswordFileText(hash, ClassOwner("4a")), ClassOwner("4b"), false,
         "was set for the class 4a, not for the class 4b"},
        {PasswordFileText(hash, ClassOwner("4a")), ClassOwner("4a-old"), false, "was set for the class 4a"},
        {PasswordFileText(hash, FolderOwner("/srv/a")), FolderOwner("/srv/b"), false, "folder /srv/a"},
        {PasswordFileText(hash, ClassOwner("4a")), FolderOwner("/srv/4a"), false, "was set for the class 4a"},
        {hash + "\n", ClassOwner("4a"), false, "set the password again"},
        {hash, ClassOwner("4a"), false, "set the password again"},
        {hash + "\nclass 4a\n", ClassOwner("4a"), false, "not a password file"},
        {hash + "\nfor class 4a\nfor class 4b\n", ClassOwner("4a"), false, "not a password file"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(Path());
        // Written as the server writes private files, so that mode and owner are in order and the
        // text alone decides.
        ASSERT_TRUE(folder::ReplacePrivateFile(folder_, "numbo.pwd", c.text));
        PasswordPlace place = Place();
        place.owner = c.owner;
        const StoredPassword stored = ReadPasswordFile(place);
        EXPECT_EQ(stored.state == StoredPassword::State::kOk, c.ok) << c.text << stored.problem;
        EXPECT_NE(stored.problem.find(c.why), std::string::npos) << stored.problem;
        // A refusal always names the path, so that whoever runs the server knows which file to set
        // again.
        if (!c.ok) {
            EXPECT_NE(stored.problem.find(Path()), std::string::npos) << stored.problem;
        }
    }
}

TEST(WebFiles, GzipIsUsedWhenTheClientAcceptsIt) {
    // An entry for gzip itself outweighs "*" in either order: "gzip;q=0, *" refuses and "*;q=0,
    // gzip" accepts. Any weight above zero is enough, even 0.001. A "q=0" inside a quoted value is
    // not a weight, and a bare "q" does not undo a zero given before it.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"gzip", true},
        {"gzip, deflate, br", true},
        {"br;q=1.0, GZIP;q=0.5", true},
        {"*", true},
        {"x-gzip", true},
        {"", false},
        {"identity", false},
        {"deflate, br", false},
        {"gzip;q=0", false},
        {"gzip; q=0.000", false},
        {"*;q=0", false},
        {"gzip;q=0, *", false},
        {"*;q=0, gzip", true},
        {"gzipped", false},
        // The weight wherever it stands among the parameters, in any form.
        {"gzip;foo=1;q=0", false},
        {"gzip; level=9 ; Q=0.0", false},
        {"gzip;q=0.", false},
        {"gzip;foo=\"q=0\"", true},
        {"gzip;q=0.001", true},
        {"deflate;q=0, gzip", true},
        {"x-gzip;q=0.5, *;q=0", true},
        // A "q" without a value is no weight, at the end of the list or not.
        {"gzip;q=0;q", false},
        {"gzip;q=0;q, br", false},
        {"gzip;q=0.5;Q ", true},
    };
    for (const auto& [header, expected] : cases) EXPECT_EQ(AcceptsGzip(header), expected) << header;
}

TEST(WebFiles, EntityTagsMatchAsListed) {
    EXPECT_TRUE(MatchesEtag("\"abc\"", "\"abc\""));
    EXPECT_TRUE(MatchesEtag("\"x\", W/\"abc\"", "\"abc\""));
    EXPECT_TRUE(MatchesEtag("*", "\"abc\""));
    EXPECT_FALSE(MatchesEtag("\"abcd\"", "\"abc\""));
    EXPECT_FALSE(MatchesEtag("abc", "\"abc\""));
    struct Case {
        const char* header;
        bool matches;
    };
    // Empty list entries and blanks around entries are skipped, and a W/ prefix is ignored, but
    // only with a capital W. A missing comma, an open quote, or a quote or blank inside a tag
    // makes the entry no match.
    const std::vector<Case> cases = {
        {"  \"x\" ,W/\"abc\"  ", true}, {",,\"abc\"", true}, {"\"x\",\"abc\",", true},
        {"w/\"abc\"", false},           {"\"abc", false},    {"\"ab\"c\"", false},
        {"\"x\" \"abc\"", false},       {"", false},         {"\"a bc\"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchesEtag(c.header, "\"abc\""), c.matches) << c.header;
}

TEST(WebFiles, OnlyTheFilesTheListNamesAreServed) {
    testsupport::Classroom room;
    const auto dir = room.dir().parent_path() / "web";
    std::filesystem::create_directory(dir);
    std::filesystem::create_directory(dir / "folder");
    for (const char* name : {".hidden", "odd name.html", "folder/inner.js", "index.html", "numbo.hlp", "extra.js"}) {
        std::ofstream(dir / name) << "x";
    }
    // Both kinds of line end and an empty line are taken. The stream is a temporary, so the list
    // is closed and on the disk before it is loaded.
    std::ofstream(dir / "numbo-web.list") << "index.html\r\n\nnumbo.hlp\n";
    const WebFiles web = LoadWebFiles(dir.string());
    std::set<std::string> names;
    for (const WebFile& f : web.files) names.insert(f.name);
    // extra.js lies in the folder too, but being there is not enough.
    EXPECT_EQ(names, (std::set<std::string>{"index.html", "numbo.hlp"}));
    EXPECT_NE(FindWebFile(web, "/numbo.hlp"), nullptr);
    EXPECT_NE(FindWebFile(web, "/"), nullptr);
    // Paths must match a listed name exactly after one slash: no second slash, no missing one, no
    // other case. The list itself is not served either.
    for (const char* path : {"/extra.js", "/numbo-web.list", "/.hidden", "/folder/inner.js", "/folder",
                             "/odd name.html", "numbo.hlp", "//numbo.hlp", "/NUMBO.HLP"}) {
        EXPECT_EQ(FindWebFile(web, path), nullptr) << path;
    }

    // Lists, and folders, that are refused: the reason names the file.
    struct Case {
        std::string list;
        std::string why;
    };
    std::filesystem::create_symlink(room.Path("numbo.hlp"), dir / "linked.hlp");
    // The names of classroom files are refused without regard to case, and for that reason even
    // though no such file lies in this folder. numbo.hlp is not among them, as the list above
    // shows; a link to it is refused only for being a link.
    const std::vector<Case> refused = {
        {"index.html\nmissing.js\n", "missing.js"},
        {"folder\n", "no plain file"},
        {"linked.hlp\n", "no plain file"},
        {"../numbo.pwd\n", "no page's file name"},
        {".hidden\n", "no page's file name"},
        {"folder/inner.js\n", "no page's file name"},
        {"odd name.html\n", "no page's file name"},
        {"numbo.pwd\n", "a file of a classroom folder"},
        {"NUMBO.CFG\n", "a file of a classroom folder"},
        {"progress\n", "a file of a classroom folder"},
        {"index.html\nindex.html\n", "twice"},
    };
    for (const Case& c : refused) {
        std::ofstream(dir / "numbo-web.list", std::ios::trunc) << c.list;
        // LoadWebFiles must throw, so reaching the line after the call is itself the failure. The
        // text is checked as well, since a list could otherwise be refused for some other reason
        // than the one meant.
        try {
            LoadWebFiles(dir.string());
            ADD_FAILURE() << c.list << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << c.list << ": " << e.what();
        }
    }
    std::filesystem::remove(dir / "numbo-web.list");
    EXPECT_THROW(LoadWebFiles(dir.string()), std::runtime_error);
}

TEST(Options, CommandLines) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // Many cases stand on the edge of a range: a budget is 0 or at least 4, port 65536 is one too
    // many, and 0999 is not octal. Others are options that exclude each other: --set-password
    // takes none of the serving options tried here, and --listen-unix no port, address, TLS or
    // trusted proxy. A certificate needs its key, and --unix-mode and --unix-group need
    // --listen-unix.
    const std::vector<Case> cases = {
        {{"--dir", "c", "--web", "w"}, true},
        {{"--dir=c", "--web=w", "--bind", "0.0.0.0", "--port", "0"}, true},
        {{"--dir", "c", "--web", "w", "--tls-cert", "a", "--tls-key", "b"}, true},
        {{"--dir", "c", "--set-password"}, true},
        {{"--dir", "c", "--set-password", "--password-file", "/etc/numbo.pwd"}, true},
        {{"--help"}, true},
        {{"--dir", "c"}, false},
        {{"--web", "w"}, false},
        {{"--dir", "c", "--web", "w", "--port", "65536"}, false},
        {{"--dir", "c", "--web", "w", "--port", "80x"}, false},
        {{"--dir", "c", "--web", "w", "--tls-cert", "a"}, false},
        {{"--dir", "c", "--set-password", "--web", "w"}, false},
        {{"--dir", "c", "--web"}, false},
        {{"--dir", "c", "--web", "w", "--verbose"}, false},
        {{"--dir", "c", "--web", "w", "--host", "classroom.school", "--host=Numbo.Example."}, true},
        {{"--dir", "c", "--web", "w", "--host", "192.0.2.2", "--host", "2001:db8::2"}, true},
        {{"--dir", "c", "--web", "w", "--host", "classroom.school:8080"}, false},
        {{"--dir", "c", "--web", "w", "--host", "http://classroom.school"}, false},
        {{"--dir", "c", "--web", "w", "--trust-proxy", "127.0.0.1", "--trust-proxy", "::1"}, true},
        {{"--dir", "c", "--web", "w", "--trust-proxy", "proxy.school"}, false},
        {{"--dir", "c", "--web", "w", "--append-budget", "0"}, true},
        {{"--dir", "c", "--web", "w", "--append-budget", "4"}, true},
        {{"--dir", "c", "--web", "w", "--append-budget", "3"}, false},
        {{"--dir", "c", "--web", "w", "--append-budget", "-1"}, false},
        {{"--dir", "c", "--web", "w", "--append-budget", "99999999999999"}, false},
        {{"--dir", "c", "--web", "w", "--max-client-connections", "1"}, true},
        {{"--dir", "c", "--web", "w", "--max-client-connections", "0"}, false},
        {{"--dir", "c", "--web", "w", "--max-client-connections", "many"}, false},
        {{"--school", "s", "--web", "w", "--school-append-budget", "0"}, true},
        {{"--school", "s", "--web", "w", "--school-append-budget", "3"}, false},
        {{"--school", "s", "--web", "w", "--school-wrong-passwords", "5"}, true},
        {{"--school", "s", "--web", "w", "--school-wrong-passwords", "4"}, false},
        {{"--school", "s", "--web", "w", "--school-wrong-passwords", "1001"}, false},
        {{"--school", "s", "--web", "w", "--max-classes", "1"}, true},
        {{"--school", "s", "--web", "w", "--max-classes", "0"}, false},
        {{"--school", "s", "--web", "w", "--max-classes", "100001"}, false},
        {{"--dir", "c", "--set-password", "--host", "classroom.school"}, false},
        {{"--dir", "c", "--set-password", "--append-budget", "8"}, false},
        {{"--dir", "c", "--web", "w", "--listen-unix", "/run/numbo/numbo.sock"}, true},
        {{"--dir", "c", "--web", "w", "--listen-unix", "s", "--unix-mode", "0600", "--unix-group", "www-data"}, true},
        {{"--school", "s", "--web", "w", "--listen-unix", "s.sock", "--host", "numbo.school"}, true},
        {{"--dir", "c", "--web", "w", "--listen-unix", "s", "--port", "8080"}, false},
        {{"--dir", "c", "--web", "w", "--listen-unix", "s", "--bind", "0.0.0.0"}, false},
        {{"--dir", "c", "--web", "w", "--listen-unix", "s", "--tls-cert", "a", "--tls-key", "b"}, false},
        {{"--dir", "c", "--web", "w", "--listen-unix", "s", "--trust-proxy", "127.0.0.1"}, false},
        {{"--dir", "c", "--web", "w", "--listen-unix", "s", "--unix-mode", "0999"}, false},
        {{"--dir", "c", "--web", "w", "--listen-unix", "s", "--unix-mode", "1777"}, false},
        {{"--dir", "c", "--web", "w", "--unix-mode", "0600"}, false},
        {{"--dir", "c", "--web", "w", "--unix-group", "www-data"}, false},
        {{"--dir", "c", "--set-password", "--listen-unix", "s"}, false},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(ParseOptions(c.args).error.empty(), c.ok) << line << ParseOptions(c.args).error;
    }
    const Options o = ParseOptions({"--dir", "c", "--web", "w"}).options;
    EXPECT_EQ(o.bind, "127.0.0.1");
    EXPECT_EQ(o.port, 8080);
    EXPECT_EQ(o.appendBudgetKb, 64u);
    EXPECT_EQ(o.maxClientConnections, 256u);
    // 20 classes behind one address, each using its whole share, stay within
    // the school's.
    EXPECT_GE(o.schoolAppendBudgetKb, 20 * o.appendBudgetKb);
    EXPECT_EQ(o.schoolWrongPasswords, 20);
    EXPECT_EQ(o.maxClasses, kMaxClasses);
    EXPECT_TRUE(o.hosts.empty());
    EXPECT_TRUE(o.trustedProxies.empty());
    const Options more = ParseOptions({"--dir", "c", "--web", "w", "--host", "a.school", "--host", "b.school",
                                       "--append-budget", "8", "--max-client-connections", "9"})
                             .options;
    // --host may be repeated and collects its values in the order given.
    EXPECT_EQ(more.hosts, (std::vector<std::string>{"a.school", "b.school"}));
    EXPECT_EQ(more.appendBudgetKb, 8u);
    EXPECT_EQ(more.maxClientConnections, 9u);
}

TEST(Options, StartWarnsOfPlainNetworkAddressesAndOfRoot) {
    struct Case {
        std::string bind;
        bool tls;
        bool root;
        std::vector<std::string> warnings;  // a word of each
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", false, false, {}},
        {"::1", false, false, {}},
        {"0.0.0.0", false, false, {"without TLS"}},
        {"::", false, false, {"without TLS"}},
        {"192.0.2.2", false, false, {"without TLS"}},
        {"192.0.2.2", true, false, {}},
        {"127.0.0.1", false, true, {"root"}},
        {"0.0.0.0", false, true, {"without TLS", "root"}},
    };
    for (const Case& c : cases) {
        Options o;
        o.bind = c.bind;
        if (c.tls) o.tlsCertificate = o.tlsKey = "x.pem";
        const auto warnings = StartWarnings(o, c.root);
        // The counts must agree before the loop, which uses one index for both lists; a mismatch
        // ends the test here instead of reading past the end.
        ASSERT_EQ(warnings.size(), c.warnings.size()) << c.bind;
        for (std::size_t i = 0; i < warnings.size(); ++i) {
            EXPECT_NE(warnings[i].find(c.warnings[i]), std::string::npos) << warnings[i];
        }
    }
}

}  // namespace
