// Classes of a school spread over two servers behind one nginx that routes
// by the first path segment, as the README shows: pupils of both classes
// drill through the one address, each class's Progress gets its own lines
// only, and a teacher's session works through the proxy.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/server/nginx_harness.h"
#include "tests/server/school_harness.h"
#include "tests/support/records.h"

namespace {

using namespace servertest;
using testsupport::NumberedPupils;
using testsupport::Pupil;
using testsupport::RosterBytes;

constexpr int kPupils = 8;
constexpr int kDrills = 15;

std::string Line(const std::string& pupil, int drill) {
    return pupil + " : Addition [0/9/0/9/10/0/5/2] at 9:" + std::to_string(10 + drill) + ":07 on 1992/01/15\r\n";
}

TEST(SchoolBehindNginx, TwoServersBehindOneAddressKeepTheirClassesApart) {
    ASSERT_EQ(access(kNginx, X_OK), 0) << kNginx << " is missing: this test needs Debian's nginx "
                                       << "(apt-get install nginx; scripts/test.sh installs it)";
    const std::vector<std::string> proxied = {"--trust-proxy", "127.0.0.1"};
    SchoolSite first({"4a"}, proxied);
    SchoolSite second({"4b"}, proxied);
    ASSERT_TRUE(first.server->Started());
    ASSERT_TRUE(second.server->Started());
    first.Write("4a", "numbo.cfg", RosterBytes({Pupil("ANNA")}));
    second.Write("4b", "numbo.cfg", RosterBytes({Pupil("BORIS")}));
    Nginx nginx(first.base / "nginx", {{"/4a/", first.port()}, {"/4b/", second.port()}});
    ASSERT_TRUE(nginx.listening()) << "nginx did not start:\n" << nginx.Log();

    auto exchange = [&](const std::string& method, const std::string& path, const std::string& body = "",
                        const std::string& cookie = "") {
        const std::string request = method + " " + path +
                                    " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(nginx.port()) +
                                    "\r\nConnection: close\r\n" +
                                    (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") +
                                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return RawExchange(nginx.port(), request, 15000);
    };

    // Each class's pages and list come from its own server.
    for (const auto& [name, site] : {std::pair{std::string("4a"), &first}, std::pair{std::string("4b"), &second}}) {
        EXPECT_EQ(StatusOf(exchange("GET", "/" + name + "/drill.html")), 200) << name;
        EXPECT_EQ(StatusOf(exchange("GET", "/" + name + "/api/hello")), 200) << name;
        const std::string list = exchange("GET", "/" + name + "/api/file/numbo.cfg");
        EXPECT_EQ(StatusOf(list), 200) << name;
        EXPECT_NE(list.find(site->Read(name, "numbo.cfg")), std::string::npos) << name;
    }

    // Pupils of both classes drill at once through the one address.
    std::vector<std::thread> pupils;
    std::vector<int> failures(2 * kPupils, 0);
    for (int p = 0; p < 2 * kPupils; ++p) {
        pupils.emplace_back([&, p] {
            const std::string name = p < kPupils ? "4a" : "4b";
            const std::string pupil = name + "-PUPIL" + std::to_string(p % kPupils);
            for (int d = 0; d < kDrills; ++d) {
                if (StatusOf(exchange("POST", "/" + name + "/api/progress", Line(pupil, d))) != 204) ++failures[p];
            }
        });
    }
    for (std::thread& t : pupils) t.join();
    for (int p = 0; p < 2 * kPupils; ++p) EXPECT_EQ(failures[p], 0) << "pupil " << p;
    for (const auto& [name, site] : {std::pair{std::string("4a"), &first}, std::pair{std::string("4b"), &second}}) {
        const std::string log = site->Read(name, "Progress");
        std::size_t lines = 0;
        for (std::size_t at = 0; (at = log.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
        EXPECT_EQ(lines, static_cast<std::size_t>(kPupils * kDrills)) << name;
        for (int p = 0; p < kPupils; ++p) {
            for (int d = 0; d < kDrills; ++d) {
                EXPECT_NE(log.find(Line(name + "-PUPIL" + std::to_string(p), d)), std::string::npos) << name;
            }
        }
        // Not one line of the other class.
        EXPECT_EQ(log.find(name == "4a" ? "4b-" : "4a-"), std::string::npos) << name;
    }

    // A teacher's session through the proxy: its cookie is for its class's
    // path, and opens the editor there.
    const std::string login = exchange("POST", "/4b/api/login", ClassPassword("4b"));
    ASSERT_EQ(StatusOf(login), 204) << login;
    const std::string setCookie = HeaderOf(login, "Set-Cookie");
    EXPECT_NE(setCookie.find("Path=/4b/"), std::string::npos) << setCookie;
    const std::string cookie = setCookie.substr(0, setCookie.find(';'));
    EXPECT_EQ(StatusOf(exchange("POST", "/4b/api/lock", "", cookie)), 200);
    const std::string roster = RosterBytes(NumberedPupils(4));
    EXPECT_EQ(StatusOf(exchange("PUT", "/4b/api/roster", roster, cookie)), 204);
    EXPECT_EQ(second.Read("4b", "numbo.cfg"), roster);
    EXPECT_EQ(StatusOf(exchange("PUT", "/4a/api/roster", roster, cookie)), 401);
    EXPECT_EQ(first.Read("4a", "numbo.cfg"), RosterBytes({Pupil("ANNA")}));
}

}  // namespace
