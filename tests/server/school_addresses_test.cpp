// A school's addresses: "/" lists the classes, each class has the whole
// interface of a one-class server under "/CLASS/", "/CLASS" leads there, and
// a class made while the server runs is served at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/school_harness.h"
#include "tests/support/records.h"

namespace {

using namespace servertest;
using testsupport::NumberedPupils;
using testsupport::Pupil;
using testsupport::RosterBytes;

const std::string kLine = "ANNA : Addition [0/9/0/9/10/0/5/2] at 9:05:07 on 1992/01/15\r\n";

class SchoolAddresses : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site.server->Started());
        site.Write("4a", "numbo.cfg", RosterBytes({Pupil("ANNA")}));
        site.Write("4b", "numbo.cfg", RosterBytes({Pupil("BORIS"), Pupil("BELLA")}));
    }
    SchoolSite site;
};

TEST_F(SchoolAddresses, TheRootListsTheClassesAndServesOnlyTheListsStyle) {
    // Entries of the school folder that are no classes are not listed.
    std::filesystem::create_directory(site.school / "Staff");
    std::filesystem::create_directory_symlink(site.Class("4b"), site.school / "4c");
    auto client = site.Client();
    const auto list = client.Get("/");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(list->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(list->get_header_value("Content-Security-Policy").rfind("default-src 'self';", 0), 0u);
    EXPECT_NE(list->body.find("href=\"4a/\""), std::string::npos) << list->body;
    EXPECT_NE(list->body.find("href=\"4b/drill.html\""), std::string::npos) << list->body;
    EXPECT_EQ(list->body.find("Staff"), std::string::npos);
    EXPECT_EQ(list->body.find("4c"), std::string::npos);

    for (const char* asset : {"/numbo.css", "/numbo.png"}) {
        const auto r = client.Get(asset);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << asset;
    }
    // The pages and the interface belong to a class: none at the root.
    for (const char* path : {"/index.html", "/drill.html", "/setup.html", "/api/hello", "/api/file/numbo.cfg",
                             "/report", "/numbo.hlp", "/nothing/"}) {
        const auto r = client.Get(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 404) << path;
    }
    EXPECT_EQ(client.Post("/api/progress", kLine, "text/plain")->status, 404);
}

TEST_F(SchoolAddresses, EachClassHasTheWholeInterfaceUnderItsName) {
    auto client = site.Client();
    for (const std::string name : {"4a", "4b"}) {
        const std::string prefix = "/" + name;
        const auto start = client.Get(prefix + "/");
        ASSERT_TRUE(start);
        EXPECT_EQ(start->status, 200);
        EXPECT_NE(start->body.find("drill.html"), std::string::npos);
        EXPECT_EQ(client.Get(prefix + "/drill.html")->status, 200);
        EXPECT_EQ(client.Get(prefix + "/setup.html")->status, 200);
        EXPECT_EQ(client.Get(prefix + "/api/hello")->status, 200);
        const auto list = client.Get(prefix + "/api/file/numbo.cfg");
        ASSERT_TRUE(list);
        EXPECT_EQ(list->status, 200);
        EXPECT_EQ(list->body, site.Read(name, "numbo.cfg")) << name;
        EXPECT_EQ(client.Get(prefix + "/api/file/numbo.hlp")->body, site.Read(name, "numbo.hlp"));
        EXPECT_EQ(client.Get(prefix + "/api/nothing")->status, 404);
        EXPECT_EQ(client.Get(prefix + "/nothing.html")->status, 404);

        // Without the slash: to the class's start page, the query kept.
        for (const auto& [path, target] :
             std::vector<std::pair<std::string, std::string>>{{prefix, prefix + "/"},
                                                              {prefix + "?from=list", prefix + "/?from=list"}}) {
            const auto moved = client.Get(path);
            ASSERT_TRUE(moved);
            EXPECT_EQ(moved->status, 301) << path;
            EXPECT_EQ(moved->get_header_value("Location"), target) << path;
        }
    }
    EXPECT_EQ(client.Get("/4z")->status, 404);
    EXPECT_EQ(client.Get("/4z/")->status, 404);
}

TEST_F(SchoolAddresses, EachClassLogsInWithItsOwnPasswordAndItsCookieKeepsToItsPath) {
    auto client = site.Client();
    std::string setCookie;
    const std::string cookie = LoginToClass(site, "4a", ClassPassword("4a"), &setCookie);
    ASSERT_FALSE(cookie.empty());
    EXPECT_NE(setCookie.find("; Path=/4a/;"), std::string::npos) << setCookie;
    EXPECT_EQ(setCookie.find("Path=/;"), std::string::npos) << setCookie;
    EXPECT_TRUE(LoginToClass(site, "4b", ClassPassword("4a")).empty());
    EXPECT_FALSE(LoginToClass(site, "4b", ClassPassword("4b")).empty());

    const auto report = client.Get("/4a/report", WithCookie(cookie));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->status, 200);
    // A class's report and data get the headers they get at the root of a
    // one-class server: the report's own style allowed, nothing kept.
    EXPECT_EQ(report->get_header_value("Content-Security-Policy").rfind("default-src 'none'; style-src 'sha256-", 0),
              0u)
        << report->get_header_value("Content-Security-Policy");
    EXPECT_EQ(report->get_header_value("Cache-Control"), "no-store");
    EXPECT_EQ(client.Get("/4a/api/file/numbo.cfg")->get_header_value("Cache-Control"), "no-store");
    EXPECT_EQ(client.Get("/4a/drill.html")->get_header_value("Cache-Control"), "no-cache");
    // Without a session the report leads to the class's own setup page.
    const auto closed = client.Get("/4b/report");
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->status, 401);
    EXPECT_NE(closed->body.find("href=\"setup.html\""), std::string::npos) << closed->body;
}

TEST_F(SchoolAddresses, AClassMadeWhileTheServerRunsIsServedAtOnce) {
    auto client = site.Client();
    EXPECT_EQ(client.Get("/4e/api/hello")->status, 404);
    AddSchoolClass(site.school, "4e", site.web);
    EXPECT_EQ(client.Get("/4e/api/hello")->status, 200);
    EXPECT_NE(client.Get("/")->body.find("href=\"4e/\""), std::string::npos);
    EXPECT_FALSE(LoginToClass(site, "4e", ClassPassword("4e")).empty());
    EXPECT_EQ(client.Post("/4e/api/progress", kLine, "text/plain")->status, 204);
    EXPECT_EQ(site.Read("4e", "Progress"), kLine);

    // A folder made by hand, without help file or password: the server puts
    // the help file there; the teacher's pages stay closed until a password
    // is set.
    std::filesystem::create_directory(site.Class("4f"));
    const auto help = client.Get("/4f/api/file/numbo.hlp");
    ASSERT_TRUE(help);
    EXPECT_EQ(help->status, 200);
    EXPECT_EQ(site.Read("4f", "numbo.hlp"), help->body);
    const auto login = client.Post("/4f/api/login", "any-password", "text/plain");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 503);
    EXPECT_NE(login->body.find("--class 4f --set-password"), std::string::npos) << login->body;
}

TEST_F(SchoolAddresses, AClassWhoseFolderIsRenamedIsLetGoAndANewFolderOfItsNameIsANewClass) {
    auto client = site.Client();
    const std::string cookie = LoginToClass(site, "4a", ClassPassword("4a"));
    ASSERT_FALSE(cookie.empty());
    ASSERT_EQ(client.Post("/4a/api/progress", kLine, "text/plain")->status, 204);
    std::filesystem::rename(site.Class("4a"), site.school / "old.4a");
    // Let go within a tick of the server (every 5 s): no line may go to the
    // folder that is no class any more.
    int status = 0;
    for (int i = 0; i < 200 && status != 404; ++i) {
        status = client.Get("/4a/api/hello")->status;
        if (status != 404) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(status, 404);
    EXPECT_EQ(client.Post("/4a/api/progress", kLine, "text/plain")->status, 404);

    AddSchoolClass(site.school, "4a", site.web);
    const std::string other = "BEN : Addition [0/9/0/9/10/0/5/2] at 9:06:07 on 1992/01/15\r\n";
    EXPECT_EQ(client.Post("/4a/api/progress", other, "text/plain")->status, 204);
    EXPECT_EQ(site.Read("4a", "Progress"), other);
    std::ifstream old(site.school / "old.4a" / "Progress", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), kLine);
    // The old class's sessions are not the new one's.
    EXPECT_EQ(client.Post("/4a/api/lock", WithCookie(cookie), "", "text/plain")->status, 401);
}

}  // namespace

namespace {

// The cap on the classes counts the school's class folders, whichever were
// asked for first: the classes served are the first ones by name, the same
// the list shows, and the admin is told at start and when a class beyond
// them is asked for.
TEST(SchoolCap, TheClassesServedAreTheFirstFoldersByNameAndTheListShowsThem) {
    SchoolSite site({"4a", "4b"}, {}, false);
    for (const char* planted : {"0a", "0b"}) std::filesystem::create_directory(site.school / planted);
    site.Start({"--max-classes", "3"});
    ASSERT_TRUE(site.server->Started());
    auto client = site.Client();
    // 4b, asked for first, is beyond the first three by name.
    EXPECT_EQ(client.Get("/4b/api/hello")->status, 404);
    for (const char* served : {"0a", "0b", "4a"})
        EXPECT_EQ(client.Get(std::string("/") + served + "/api/hello")->status, 200) << served;
    const auto list = client.Get("/");
    ASSERT_TRUE(list);
    for (const char* served : {"0a", "0b", "4a"}) {
        EXPECT_NE(list->body.find(std::string("\"") + served + "/\""), std::string::npos) << served << list->body;
    }
    EXPECT_EQ(list->body.find("\"4b/\""), std::string::npos);
    const std::string log = site.server->Stderr();
    EXPECT_NE(log.find("4 classes in"), std::string::npos) << log;
    EXPECT_NE(log.find("only the first 3 classes by name are served"), std::string::npos) << log;
    EXPECT_NE(log.find("the class 4b is not served"), std::string::npos) << log;
}

}  // namespace

namespace {

std::size_t OpenDescriptors(pid_t pid) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        ++count;
    }
    return count;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A class that is let go (its folder renamed) closes its folder once nothing
// uses it: classes made and renamed again and again leave no descriptors.
TEST(SchoolLetGo, AClassLetGoClosesItsFolder) {
    SchoolSite site({"4a"});
    ASSERT_TRUE(site.server->Started());
    const std::string hello = "GET /4a/api/hello HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(StatusOf(RawExchange(site.port(), hello)), 200);
    // (A connection just answered may still be closing on the server's
    // side, here or after the last cycle: the count is read again until it
    // settles, and the cycles are more than such a stray descriptor.)
    const std::size_t before = OpenDescriptors(site.server->pid());
    constexpr int kCycles = 3;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        std::filesystem::create_directory(site.Class("short"));
        const std::string asked = "GET /short/api/hello HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        ASSERT_EQ(StatusOf(RawExchange(site.port(), asked)), 200) << cycle;
        std::filesystem::rename(site.Class("short"), site.school / ("Gone" + std::to_string(cycle)));
        // Let go at the server's next tick.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Count(site.server->Stderr(), "the class short is no longer") < static_cast<std::size_t>(cycle) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_EQ(Count(site.server->Stderr(), "the class short is no longer"), static_cast<std::size_t>(cycle));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (OpenDescriptors(site.server->pid()) > before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LE(OpenDescriptors(site.server->pid()), before);
}

}  // namespace
