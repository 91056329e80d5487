// Classes of one school share nothing: a session, the editor's lock, the
// append budget, the login limit and the files of one class never reach
// another's.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/server/school_harness.h"
#include "tests/support/records.h"

namespace {

using namespace servertest;
using testsupport::NumberedPupils;
using testsupport::Pupil;
using testsupport::RosterBytes;

// Returns the record with its closing CRLF, exactly as the tests expect to find it in Progress, so
// expected logs can be built by joining calls: Line("BORIS") + Line("BELLA").
std::string Line(const std::string& name) {
    return name + " : Addition [0/9/0/9/10/0/5/2] at 9:05:07 on 1992/01/15\r\n";
}

// gtest builds a new fixture for each test, so sessions, locks, used budget and failed logins do
// not carry over from one test to the next. The tests act through Send and then look at the class
// folders on disk through site.
class SchoolIsolation : public ::testing::Test {
protected:
    // The default argument lets gtest construct the fixture with no arguments, while a derived
    // fixture can hand extra server options down.
    explicit SchoolIsolation(std::vector<std::string> extra = {}) : site({"4a", "4b"}, std::move(extra)) {}
    void SetUp() override {
        ASSERT_TRUE(site.server->Started());
        site.Write("4a", "numbo.cfg", RosterBytes({Pupil("ANNA")}));
        site.Write("4b", "numbo.cfg", RosterBytes({Pupil("BORIS")}));
        // 4b starts with a log and 4a without one, so the tests see both an append to an existing
        // Progress and the making of a new one.
        site.Write("4b", "Progress", Line("BORIS"));
    }
    // Sends one request on a connection of its own and returns only the status. An empty cookie
    // means the request goes out as a pupil's, with no session.
    int Send(const std::string& method, const std::string& target, const std::string& cookie,
             const std::string& body = {}) {
        const std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                    (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") +
                                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return StatusOf(RawExchange(site.port(), request, 15000));
    }
    SchoolSite site;
};

TEST_F(SchoolIsolation, AClassesCookieOpensNoTeacherRouteOfAnother) {
    const std::string a = LoginToClass(site, "4a", ClassPassword("4a"));
    ASSERT_FALSE(a.empty());
    const auto before = FolderContents(site.Class("4b"));
    const std::string roster = RosterBytes(NumberedPupils(2));
    struct Route {
        std::string method, path, body;
    };
    const std::vector<Route> routes = {
        {"POST", "/api/lock", ""}, {"DELETE", "/api/lock", ""}, {"PUT", "/api/roster", roster},
        {"GET", "/report", ""},    {"GET", "/report.csv", ""},  {"GET", "/facts.csv", ""},
    };
    for (const Route& r : routes) {
        EXPECT_EQ(Send(r.method, "/4b" + r.path, a, r.body), 401) << r.method << " " << r.path;
    }
    // Its own class's routes are open to it.
    EXPECT_EQ(Send("POST", "/4a/api/lock", a), 200);
    EXPECT_EQ(Send("PUT", "/4a/api/roster", a, roster), 204);
    EXPECT_EQ(site.Read("4a", "numbo.cfg"), roster);
    EXPECT_EQ(Send("GET", "/4a/report", a), 200);
    EXPECT_EQ(Send("GET", "/4a/facts.csv", a), 200);
    EXPECT_EQ(FolderContents(site.Class("4b")), before);
}

TEST_F(SchoolIsolation, ASaveAndAppendsOfOneClassTouchOnlyItsFolder) {
    const std::string a = LoginToClass(site, "4a", ClassPassword("4a"));
    const std::string b = LoginToClass(site, "4b", ClassPassword("4b"));
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    const auto before = FolderContents(site.Class("4b"));
    // Both teachers edit at once: each class has a lock of its own.
    EXPECT_EQ(Send("POST", "/4a/api/lock", a), 200);
    EXPECT_EQ(Send("POST", "/4b/api/lock", b), 200);
    const std::string roster = RosterBytes(NumberedPupils(3));
    EXPECT_EQ(Send("PUT", "/4a/api/roster", a, roster), 204);
    EXPECT_EQ(Send("POST", "/4a/api/progress", "", Line("ANNA")), 204);
    EXPECT_EQ(site.Read("4a", "numbo.cfg"), roster);
    // A save keeps the list it replaced as numbo.cfx, so ANNA's list from SetUp must be there.
    EXPECT_EQ(site.Read("4a", "numbo.cfx"), RosterBytes({Pupil("ANNA")}));
    EXPECT_EQ(site.Read("4a", "Progress"), Line("ANNA"));
    // 4b holds its lock file while its teacher edits; nothing else changed.
    auto after = FolderContents(site.Class("4b"));
    // The lock file is dropped from both sides, so the comparison holds whether or not the file
    // was there before 4b's teacher took the lock.
    after.erase("numbo.lck");
    auto expected = before;
    expected.erase("numbo.lck");
    EXPECT_EQ(after, expected);
    // 4b's session can still give its lock back, so the save in 4a did not end it.
    EXPECT_EQ(Send("DELETE", "/4b/api/lock", b), 204);
}

// Plays a desktop editor by holding flock on 4b's lock file from the test's own process, which the
// server must respect as it would another page's lock.
TEST_F(SchoolIsolation, ADesktopEditorOfOneClassLocksOnlyThatClass) {
    const int desktop = ::open((site.Class("4b") / "numbo.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(desktop, 0);
    // LOCK_NB makes the call fail at once instead of hanging the test if somebody else holds the
    // lock.
    ASSERT_EQ(::flock(desktop, LOCK_EX | LOCK_NB), 0);
    const std::string a = LoginToClass(site, "4a", ClassPassword("4a"));
    const std::string b = LoginToClass(site, "4b", ClassPassword("4b"));
    // The answer is 409 and not 401: the session is good, but the lock is taken.
    EXPECT_EQ(Send("POST", "/4b/api/lock", b), 409);
    EXPECT_EQ(Send("POST", "/4a/api/lock", a), 200);
    ::close(desktop);
    // Closing the one descriptor ended the flock. The test deletes no file, so it is the held lock
    // that counts and not the presence of numbo.lck.
    EXPECT_EQ(Send("POST", "/4b/api/lock", b), 200);
}

TEST_F(SchoolIsolation, WrongPasswordsInOneClassLeaveTheOthersLoginOpen) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Send("POST", "/4a/api/login", "", "wrong-password"), 401) << i;
    // After five failures even the right password gets 429, so the limit is applied whether or not
    // the password is good.
    EXPECT_EQ(Send("POST", "/4a/api/login", "", ClassPassword("4a")), 429);
    EXPECT_EQ(Send("POST", "/4b/api/login", "", ClassPassword("4b")), 204);
}

// The same school, with a small append budget so that one request can use it up.
class SchoolBudgets : public SchoolIsolation {
protected:
    SchoolBudgets() : SchoolIsolation({"--append-budget", "4"}) {}
};

TEST_F(SchoolBudgets, EachClassHasAnAppendBudgetOfItsOwn) {
    std::string full;
    for (int i = 0; i < 16; ++i) full += std::string(254, 'p') + "\r\n";
    EXPECT_EQ(Send("POST", "/4a/api/progress", "", full), 204);
    // A quarter of the budget more stays refused however slowly the test
    // runs: the bucket refills only 68 bytes a second.
    EXPECT_EQ(Send("POST", "/4a/api/progress", "", full.substr(0, full.size() / 4)), 429);
    EXPECT_EQ(Send("POST", "/4b/api/progress", "", Line("BELLA")), 204);
    EXPECT_EQ(site.Read("4a", "Progress"), full);
    EXPECT_EQ(site.Read("4b", "Progress"), Line("BORIS") + Line("BELLA"));
}

}  // namespace

namespace {

// The editor's lock belongs to one page of one session of one class: two
// pages of 4a exclude each other, while 4b's teacher edits 4b beside them,
// even with a page of the same name.
TEST_F(SchoolIsolation, TheEditorsLockIsOnePagesOfOneClass) {
    const std::string a = LoginToClass(site, "4a", ClassPassword("4a"));
    const std::string b = LoginToClass(site, "4b", ClassPassword("4b"));
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    // Both page names are 32 characters long and differ only in the letter, so the name alone
    // tells the two pages of one session apart.
    const std::string first = "?page=" + std::string(32, 'a');
    const std::string second = "?page=" + std::string(32, 'b');
    const std::string roster = RosterBytes(NumberedPupils(2));
    EXPECT_EQ(Send("POST", "/4a/api/lock" + first, a), 200);
    EXPECT_EQ(Send("POST", "/4a/api/lock" + second, a), 409);
    EXPECT_EQ(Send("POST", "/4b/api/lock" + first, b), 200);
    // The session is judged before the lock: 4a's cookie gets 401 here although 4b's lock is held,
    // which would otherwise give 409.
    EXPECT_EQ(Send("POST", "/4b/api/lock" + second, a), 401);
    EXPECT_EQ(Send("PUT", "/4a/api/roster" + second, a, roster), 409);
    // Knowing the name of the page that holds the lock is not enough; the cookie must belong to
    // the class as well.
    EXPECT_EQ(Send("PUT", "/4a/api/roster" + first, b, roster), 401);
    // Neither of the two refused saves may have touched the list, so this is checked before the
    // good save replaces it.
    EXPECT_EQ(site.Read("4a", "numbo.cfg"), RosterBytes({Pupil("ANNA")}));
    EXPECT_EQ(Send("PUT", "/4a/api/roster" + first, a, roster), 204);
    EXPECT_EQ(site.Read("4a", "numbo.cfg"), roster);
    EXPECT_EQ(site.Read("4b", "numbo.cfg"), RosterBytes({Pupil("BORIS")}));
    // Given up in 4a, the lock is free for 4a's other page; 4b's stays held.
    EXPECT_EQ(Send("DELETE", "/4a/api/lock" + first, a), 204);
    EXPECT_EQ(Send("POST", "/4a/api/lock" + second, a), 200);
    EXPECT_EQ(Send("POST", "/4b/api/lock" + second, b), 409);
}

}  // namespace

namespace {

// One client's share of the school is counted across its classes as well as
// in each: taking a class's share in one class after another gets no more
// than the school's.
TEST(SchoolShares, OneClientsAppendsAndWrongPasswordsAreCountedAcrossTheClasses) {
    SchoolSite site({"4a", "4b", "4c"},
                    {"--append-budget", "4", "--school-append-budget", "6", "--school-wrong-passwords", "7"});
    ASSERT_TRUE(site.server->Started());
    const std::string other = OtherClientAddress();
    ASSERT_FALSE(other.empty());
    auto send = [&](const std::string& target, const std::string& body, const char* source) {
        const std::string request = "POST " + target +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                    "Content-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
        return StatusOf(RawExchange(site.port(), request, 15000, source));
    };
    auto lines = [](int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i) bytes += std::string(254, 'p') + "\r\n";
        return bytes;
    };
    EXPECT_EQ(send("/4a/api/progress", lines(16), "127.0.0.2"), 204);
    EXPECT_EQ(send("/4b/api/progress", lines(8), "127.0.0.2"), 204);
    // 4c's own share is untouched, the school's is used up.
    EXPECT_EQ(send("/4c/api/progress", Line("ANNA"), "127.0.0.2"), 429);
    EXPECT_EQ(site.Read("4c", "Progress"), "");
    EXPECT_EQ(send("/4c/api/progress", Line("BELLA"), other.c_str()), 204);
    EXPECT_EQ(site.Read("4c", "Progress"), Line("BELLA"));

    for (int i = 0; i < 5; ++i) EXPECT_EQ(send("/4a/api/login", "wrong-password", "127.0.0.2"), 401) << i;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(send("/4b/api/login", "wrong-password", "127.0.0.2"), 401) << i;
    EXPECT_EQ(send("/4c/api/login", "wrong-password", "127.0.0.2"), 429);
    EXPECT_EQ(send("/4c/api/login", ClassPassword("4c"), "127.0.0.2"), 429);
    EXPECT_EQ(send("/4c/api/login", ClassPassword("4c"), other.c_str()), 204);
}

}  // namespace
