// Path tricks against a school: every spelling that might reach another
// class's files, or a folder of the school folder that is no class, gets no
// file and writes nothing, and the server goes on answering.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "folder/write.h"
#include "tests/server/school_harness.h"
#include "tests/support/records.h"

namespace {

using namespace servertest;
using testsupport::NumberedPupils;
using testsupport::Pupil;
using testsupport::RosterBytes;

// A well-formed progress record. The swap test below posts the same line to 4a and takes 204 as an
// answer, so where a POST of it is refused, the path is the reason and not the body.
const std::string kLine = "EVE : Addition [0/9/0/9/10/0/5/2] at 9:05:07 on 1992/01/15\r\n";

// Builds the request text by hand so that the target goes out byte for byte; a client library
// might fold "/4a/../4b" or re-encode "%2e" before sending, and the trick would never reach the
// server. An empty cookie leaves the Cookie header out altogether, and Content-Length is sent even
// for an empty body, as 0.
std::string Request(const std::string& method, const std::string& target, const std::string& cookie = "",
                    const std::string& body = "") {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
           (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// Each test gets a fresh school with the classes 4a and 4b. SetUp plants lists and links around
// them and then records the contents of four folders; a test sends its requests and calls
// ExpectNothingWritten to compare the folders with that record.
class SchoolPathTricks : public ::testing::Test {
protected:
    // The order matters: the snapshot comes last, so that the files planted here belong to the
    // expected state.
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no request goes to a server that
        // did not start.
        ASSERT_TRUE(site.server->Started());
        namespace fs = std::filesystem;
        site.Write("4a", "numbo.cfg", RosterBytes({Pupil("ANNA")}));
        // The two lists name different pupils, so 4b's bytes in an answer cannot be mistaken for
        // 4a's own list.
        site.Write("4b", "numbo.cfg", RosterBytes({Pupil("BORIS")}));
        site.Write("4b", "Progress", "BORIS : the secret log of 4b\r\n");
        // Folders of the school folder that are no classes, links inside it,
        // and a folder outside it; each holds a list that must never be served.
        outside = site.base / "outside";
        // Each name in the school folder breaks the class name rule in its own way: a capital
        // letter, a dot, an underscore, and a length of 33 (four times "toolong" is 28, plus 5)
        // where 32 is the most.
        for (const fs::path& dir : {site.school / "Staff", site.school / ".git", site.school / "a_b",
                                    site.school / "toolongtoolongtoolongtoolongtoolo", outside}) {
            fs::create_directory(dir);
            std::ofstream(dir / "numbo.cfg") << "not a class's list";
        }
        // A relative link target is resolved from the folder holding the link, so 4c leads to its
        // neighbour 4b. Both 4c and 4d have valid class names, so the name check alone would let
        // them through.
        fs::create_directory_symlink("4b", site.school / "4c");
        fs::create_directory_symlink(outside, site.school / "4d");
        // This link leads to the parent of the school folder, which is what the targets starting
        // with /up/school/4b try to use.
        fs::create_directory_symlink("..", site.school / "up");
        std::ofstream(site.school / "numbo.cfg") << "the school folder's own file";
        for (const fs::path& dir : {site.Class("4a"), site.Class("4b"), outside, site.school}) {
            before[dir.string()] = FolderContents(dir);
        }
    }
    // Compares whole folders, so a new, changed or missing file fails the test alike. A lock file
    // counts as a change too, so call this before a test takes a lock on purpose.
    void ExpectNothingWritten() {
        for (const auto& [dir, contents] : before) EXPECT_EQ(FolderContents(dir), contents) << dir;
    }
    SchoolSite site;
    // Set in SetUp, as its path is built from the site's scratch folder.
    std::filesystem::path outside;
    // The outer key is the folder's path; the value is what FolderContents returned for it at the
    // end of SetUp.
    std::map<std::string, std::map<std::string, std::string>> before;
};

TEST_F(SchoolPathTricks, NoSpellingReadsAnotherClassOrAFolderThatIsNoClass) {
    // The spellings cover plain and percent-encoded dots and slashes, backslashes, doubled
    // slashes, links, folders that are no class, and password files. %34 is "4" and %62 is "b", so
    // /%34b and /4%62 both decode to /4b and must be refused all the same.
    const std::vector<std::string> targets = {
        "/4a/../4b/api/file/numbo.cfg",
        "/4a/%2e%2e/4b/api/file/numbo.cfg",
        "/4a/%2E%2E/4b/api/file/numbo.cfg",
        "/4a/.%2e/4b/api/file/numbo.cfg",
        "/4a%2f..%2f4b/api/file/numbo.cfg",
        "/4a%2F..%2F4b/api/file/numbo.cfg",
        "/4a/..%2f4b/api/file/numbo.cfg",
        "/4a/api/file/../../4b/api/file/numbo.cfg",
        "/4a/api/file/..%2f..%2f4b%2fnumbo.cfg",
        "/4a/api/file/%2e%2e%2f%2e%2e%2f4b%2fnumbo.cfg",
        "/4a/api/../../4b/api/file/numbo.cfg",
        "/4a/./../4b/api/file/numbo.cfg",
        "/4a\\..\\4b/api/file/numbo.cfg",
        "/%34b/api/file/numbo.cfg",
        "/4%62/api/file/numbo.cfg",
        "/4B/api/file/numbo.cfg",
        "/4b%00/api/file/numbo.cfg",
        "/4b%2fapi/file/numbo.cfg",
        "/4b%2Fapi%2Ffile%2Fnumbo.cfg",
        "//4b/api/file/numbo.cfg",
        "/./4b/api/file/numbo.cfg",
        "/../school/4b/api/file/numbo.cfg",
        "/4b./api/file/numbo.cfg",
        "/ 4b/api/file/numbo.cfg",
        "/4c/api/file/numbo.cfg",
        "/4d/api/file/numbo.cfg",
        "/up/school/4b/api/file/numbo.cfg",
        "/Staff/api/file/numbo.cfg",
        "/staff/api/file/numbo.cfg",
        "/.git/api/file/numbo.cfg",
        "/a_b/api/file/numbo.cfg",
        "/toolongtoolongtoolongtoolongtoolo/api/file/numbo.cfg",
        "/numbo.cfg",
        "/api/file/numbo.cfg",
        "/../outside/api/file/numbo.cfg",
        "/4a/api/file/../../outside/numbo.cfg",
        "/4a/api/file/../../../numbo.cfg",
        "/4a/api/file/4b/numbo.cfg",
        "/4a/api/file//4b/numbo.cfg",
        "/4a/api/file/..\\4b\\numbo.cfg",
        "/4a/api/file/numbo.pwd",
        "/4a/api/file/..%2fnumbo.pwd",
        "/4a/numbo.pwd",
        "/4a/../4b/numbo.pwd",
        "/4b/Progress",
        "/4a/../4b/report",
        "/4a/../4b/report.csv",
    };
    // Texts that would betray a leak: 4b's list as it lies on disk, the marks SetUp wrote into the
    // other files, and the start of a stored password hash.
    const std::string secrets[] = {site.Read("4b", "numbo.cfg"), "not a class's list", "the school folder's own file",
                                   "secret log of 4b", "$argon2id$"};
    for (const std::string& target : targets) {
        const std::string answer = RawExchange(site.port(), Request("GET", target), 15000);
        const int status = StatusOf(answer);
        // A 400 is as good as a 404 here: the space in "/ 4b/..." breaks the request line itself,
        // for example. A redirect to the tidied path would fail, since it would treat the trick as
        // another name for the class.
        EXPECT_TRUE(status == 404 || status == 400) << target << " -> " << status;
        for (const std::string& secret : secrets) {
            // The whole answer is searched whatever its status, so an error page that quotes a
            // file fails too.
            EXPECT_EQ(answer.find(secret), std::string::npos) << target << " served " << secret;
        }
    }
    // 4a's own list is served, as a check that the server was asked rightly.
    const std::string own = RawExchange(site.port(), Request("GET", "/4a/api/file/numbo.cfg"), 15000);
    EXPECT_EQ(StatusOf(own), 200);
    ExpectNothingWritten();
}

TEST_F(SchoolPathTricks, NoSpellingWritesToAnotherClassOrTakesItsLock) {
    const std::string a = LoginToClass(site, "4a", ClassPassword("4a"));
    ASSERT_FALSE(a.empty());
    const std::string roster = RosterBytes(NumberedPupils(2));
    struct Write {
        std::string method, target, body;
    };
    const std::vector<Write> writes = {
        {"POST", "/4a/../4b/api/progress", kLine},
        {"POST", "/4a/%2e%2e/4b/api/progress", kLine},
        {"POST", "/4a%2f..%2f4b/api/progress", kLine},
        {"POST", "/%34b/api/progress", kLine},
        {"POST", "/4B/api/progress", kLine},
        {"POST", "/4c/api/progress", kLine},
        {"POST", "/4d/api/progress", kLine},
        {"POST", "/Staff/api/progress", kLine},
        {"POST", "/up/school/4b/api/progress", kLine},
        {"POST", "/api/progress", kLine},
        {"POST", "/4a/../4b/api/lock", ""},
        {"POST", "/4a/%2e%2e/4b/api/lock", ""},
        {"POST", "/4c/api/lock", ""},
        {"PUT", "/4a/../4b/api/roster", roster},
        {"PUT", "/4a/%2E%2E/4b/api/roster", roster},
        {"PUT", "/4c/api/roster", roster},
        {"PUT", "/4d/api/roster", roster},
        {"POST", "/4c/api/login", ClassPassword("4b")},
        {"POST", "/4a/../4b/api/login", ClassPassword("4b")},
    };
    for (const Write& w : writes) {
        const int status = StatusOf(RawExchange(site.port(), Request(w.method, w.target, a, w.body), 15000));
        EXPECT_TRUE(status == 404 || status == 405 || status == 400)
            << w.method << " " << w.target << " -> " << status;
    }
    ExpectNothingWritten();
    // The server goes on answering, and 4b's teacher can still take its lock.
    const std::string b = LoginToClass(site, "4b", ClassPassword("4b"));
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(StatusOf(RawExchange(site.port(), Request("POST", "/4b/api/lock", b), 15000)), 200);
}

}  // namespace

namespace {

// A class's folder swapped for a link to another class while the server
// serves it: the class keeps its own folder until the server lets it go,
// then is no class; never does its address reach the other class.
TEST_F(SchoolPathTricks, AClassSwappedForALinkToAnotherNeverReachesIt) {
    namespace fs = std::filesystem;
    // Both lists are read before the swap, because afterwards the path of 4a leads through the
    // link into 4b.
    const std::string listOfA = site.Read("4a", "numbo.cfg");
    const std::string listOfB = site.Read("4b", "numbo.cfg");
    // Has the server serve 4a from its real folder once before that folder is moved away.
    ASSERT_EQ(StatusOf(RawExchange(site.port(), Request("GET", "/4a/api/file/numbo.cfg"), 15000)), 200);
    // A rename does not disturb descriptors already open on a folder, so a server holding 4a open
    // can go on reading and writing it under its new name.
    fs::rename(site.Class("4a"), site.school / "old");
    fs::create_directory_symlink("4b", site.Class("4a"));
    const auto progressOfB = site.Read("4b", "Progress");
    // Let go within a tick of the server (every 5 s).
    int status = 200;
    // Up to 200 rounds with a 50 ms pause each last at least 10 seconds, room for two of the 5
    // second ticks. The loop ends early at the first 404.
    for (int i = 0; i < 200 && status != 404; ++i) {
        const std::string list = RawExchange(site.port(), Request("GET", "/4a/api/file/numbo.cfg"), 15000);
        status = StatusOf(list);
        EXPECT_EQ(list.find(listOfB), std::string::npos) << "4a's address served 4b's list";
        if (status == 200) {
            // While the address still answers 200, it must be with the list of the folder that was
            // moved.
            EXPECT_NE(list.find(listOfA), std::string::npos);
        }
        // The server may let the class go between the GET and this POST, so 404 is accepted even
        // in a round whose GET gave 200.
        const int posted = StatusOf(RawExchange(site.port(), Request("POST", "/4a/api/progress", "", kLine), 15000));
        EXPECT_TRUE(posted == 204 || posted == 404) << posted;
        if (status != 404) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(status, 404);
    // Some of the posts may have been answered 204; this shows that none of their lines ended up
    // in 4b.
    EXPECT_EQ(site.Read("4b", "Progress"), progressOfB);
}

// A local user who may write two classes' folders moves 4a's password file
// into 4b: 4a's password then logs in nowhere, and the admin is told why and
// what to do. A file of the first numbo-server's kind (the hash alone) is
// refused alike. Setting the class's password again mends it.
TEST(SchoolPasswords, APasswordFileMovedToAnotherClassLogsInNowhere) {
    namespace fs = std::filesystem;
    SchoolSite site;
    ASSERT_TRUE(site.server->Started());
    fs::rename(site.Class("4a") / "numbo.pwd", site.Class("4b") / "numbo.pwd");
    auto login = [&](const std::string& name, const std::string& password) {
        return RawExchange(site.port(), Request("POST", "/" + name + "/api/login", "", password), 15000);
    };
    for (const std::string& password : {ClassPassword("4a"), ClassPassword("4b")}) {
        const std::string answer = login("4b", password);
        EXPECT_EQ(StatusOf(answer), 503) << password;
        EXPECT_EQ(HeaderOf(answer, "Set-Cookie"), "");
        EXPECT_NE(answer.find("was set for the class 4a, not for the class 4b"), std::string::npos) << answer;
    }
    EXPECT_NE(site.server->Stderr().find(site.school.string() + "/4b/numbo.pwd was set for the class 4a"),
              std::string::npos)
        << site.server->Stderr();
    EXPECT_EQ(StatusOf(login("4a", ClassPassword("4a"))), 503);

    // The hash alone, as the first numbo-server wrote it.
    const std::string text = site.Read("4b", "numbo.pwd");
    fs::remove(site.Class("4b") / "numbo.pwd");
    ASSERT_TRUE(folder::ReplacePrivateFile(AT_FDCWD, (site.Class("4b") / "numbo.pwd").string(),
                                           text.substr(0, text.find('\n') + 1)));
    const std::string old = login("4b", ClassPassword("4a"));
    EXPECT_EQ(StatusOf(old), 503);
    EXPECT_NE(old.find("set the password again"), std::string::npos) << old;

    std::string err;
    ASSERT_EQ(RunServerCommand({"--school", site.school.string(), "--class", "4b", "--set-password"},
                               ClassPassword("4b") + "\n", &err),
              0)
        << err;
    EXPECT_EQ(StatusOf(login("4b", ClassPassword("4b"))), 204);
    EXPECT_EQ(StatusOf(login("4b", ClassPassword("4a"))), 401);
}

// A proxy in front routes by the normalised path: "/staff/../4a/" reaches
// the server that holds 4a, whose first segment names another class. Any
// target a normalisation would change gets 400 before a class is picked, so
// the class it names is never opened (a class opened for the first time
// gets its help file).
TEST(SchoolTargets, ATargetThatANormalisationWouldChangeIsRefusedBeforeAClassIsOpened) {
    namespace fs = std::filesystem;
    SchoolSite site({"4a"}, {}, false);
    fs::create_directory(site.Class("staff"));
    site.Start();
    ASSERT_TRUE(site.server->Started());
    const std::vector<std::string> refused = {
        "/staff/../4a/drill.html",
        "/staff/./../4a/",
        "/staff/%2e%2e/4a/",
        "/staff/.%2E/4a/",
        "/staff%2F..%2F4a/",
        "/staff%2f..%2f4a/",
        "/staff/..%5C4a/",
        "/%73taff/",
        "//staff/",
        "/staff//drill.html",
        "/staff/drill.html/..",
        "/staff/.",
        "/staff/api/file/numbo.cf%67",
        "/staff/%zz",
        "/staff/%2",
        "/staff/%3f",
    };
    for (const std::string& target : refused) {
        for (const char* method : {"GET", "POST"}) {
            const std::string answer = RawExchange(site.port(), Request(method, target, "", kLine), 15000);
            EXPECT_EQ(StatusOf(answer), 400) << method << " " << target;
        }
    }
    EXPECT_FALSE(fs::exists(site.Class("staff") / "numbo.hlp")) << "a refused target opened the class staff";
    EXPECT_FALSE(fs::exists(site.Class("staff") / "Progress"));
    // Plain spellings are served; a query is no part of the path, and an
    // encoded byte that must stay encoded is plain.
    for (const char* target : {"/4a/drill.html", "/4a/drill.html?x=/../..%2e", "/4a/"}) {
        EXPECT_EQ(StatusOf(RawExchange(site.port(), Request("GET", target), 15000)), 200) << target;
    }
    EXPECT_EQ(StatusOf(RawExchange(site.port(), Request("GET", "/4a/drill%20page.html"), 15000)), 404);
    EXPECT_EQ(StatusOf(RawExchange(site.port(), Request("GET", "/staff/"), 15000)), 200);
    EXPECT_TRUE(fs::exists(site.Class("staff") / "numbo.hlp"));
}

}  // namespace
