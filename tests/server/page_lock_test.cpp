// The editor's lock belongs to one page of a teacher session: a second tab
// of the same browser (same session cookie, another page id) is another
// editor. Requests go through the server's own routes in this process; the
// save runs on the server's own pools.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/routes.h"
#include "tests/server/in_process.h"
#include "tests/support/classroom.h"
#include "tests/support/records.h"

namespace {

using namespace server;
using testsupport::NumberedPupils;
using testsupport::RosterBytes;

const std::string kPageA = "?page=0123456789abcdef0123456789abcdef";
const std::string kPageB = "?page=fedcba9876543210fedcba9876543210";

class PageLock : public servertest::InProcessServer {
protected:
    void SetUp() override {
        InProcessServer::SetUp();
        room_.WriteFile("numbo.cfg", before_);
    }
    // The answer to a request of the page, waited for.
    Response Send(const std::string& method, const std::string& target, std::string body = {},
                  std::optional<std::string> cookie = std::nullopt) {
        auto future = Request(method, target, std::move(body), std::move(cookie));
        EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready) << method << " " << target;
        return future.get();
    }
    int Lock(const std::string& page, std::optional<std::string> cookie = std::nullopt) {
        return Send("POST", "/api/lock" + page, {}, cookie).status;
    }
    int Save(const std::string& page, const std::string& list) {
        return Send("PUT", "/api/roster" + page, list).status;
    }

    const std::string before_ = RosterBytes(NumberedPupils(3));
};

TEST_F(PageLock, ASecondPageOfTheSameSessionFindsTheListOpenAndCannotSave) {
    ASSERT_EQ(Lock(kPageA), 200);
    EXPECT_EQ(Lock(kPageB), 409);
    EXPECT_EQ(Lock(""), 409) << "the session's unnamed page is another page too";
    EXPECT_EQ(Save(kPageB, RosterBytes(NumberedPupils(1))), 409);
    EXPECT_EQ(Save("", RosterBytes(NumberedPupils(1))), 409);
    EXPECT_EQ(room_.ReadFile("numbo.cfg"), before_);
    EXPECT_FALSE(room_.Exists("numbo.cfx"));
    // The other page's DELETE (as it is closed) leaves the holder's lock.
    EXPECT_EQ(Send("DELETE", "/api/lock" + kPageB).status, 204);
    EXPECT_EQ(Lock(kPageB), 409);
    // The holder saves and renews.
    const std::string list = RosterBytes(NumberedPupils(2));
    EXPECT_EQ(Save(kPageA, list), 204);
    EXPECT_EQ(room_.ReadFile("numbo.cfg"), list);
    EXPECT_EQ(room_.ReadFile("numbo.cfx"), before_);
    EXPECT_EQ(Lock(kPageA), 200);
    // Given up by its page, the lock goes to the next.
    EXPECT_EQ(Send("DELETE", "/api/lock" + kPageA).status, 204);
    EXPECT_EQ(Lock(kPageB), 200);
    EXPECT_EQ(Save(kPageA, before_), 409);
    EXPECT_EQ(room_.ReadFile("numbo.cfg"), list);
}

TEST_F(PageLock, TheSessionsEndLetsGoOfItsPagesLock) {
    ASSERT_EQ(Lock(kPageA), 200);
    const std::string other = NewSession();
    EXPECT_EQ(Lock(kPageB, other), 409);
    // Logging out in any tab ends the session and its page's lock with it.
    EXPECT_EQ(Send("POST", "/api/logout").status, 204);
    EXPECT_EQ(Lock(kPageB, other), 200);
}

TEST_F(PageLock, APageIdThatIsNotThirtyTwoHexDigitsIsRefusedAndChangesNothing) {
    const std::vector<std::string> queries = {
        "?page=0123456789ABCDEF0123456789ABCDEF",   // capitals
        "?page=0123456789abcdef0123456789abcde",    // 31 digits
        "?page=0123456789abcdef0123456789abcdef0",  // 33
        "?page=0123456789abcdef0123456789abcdeg",
        "?page=0123456789abcdef0123456789abcdef&x=1",
        "?x=1&page=0123456789abcdef0123456789abcdef",
        "?page=%30123456789abcdef0123456789abcdef",
        "?page=",
        "?",
        "?PAGE=0123456789abcdef0123456789abcdef",
        "?page=0123456789abcdef\n0123456789abcdef",
    };
    for (const std::string& query : queries) {
        EXPECT_EQ(Lock(query), 400) << query;
        EXPECT_EQ(Save(query, RosterBytes(NumberedPupils(1))), 400) << query;
        EXPECT_EQ(Send("DELETE", "/api/lock" + query).status, 400) << query;
    }
    EXPECT_EQ(room_.ReadFile("numbo.cfg"), before_);
    EXPECT_FALSE(room_.Exists("numbo.cfx"));
    // Nothing holds the lock: a page with a good id takes it.
    EXPECT_EQ(Lock(kPageA), 200);
}

TEST_F(PageLock, TheListBeforeTheLastSaveIsTheTeachersOnly) {
    ASSERT_EQ(Lock(kPageA), 200);
    ASSERT_EQ(Save(kPageA, RosterBytes(NumberedPupils(2))), 204);
    const Response teacher = Send("GET", "/api/file/numbo.cfx");
    EXPECT_EQ(teacher.status, 200);
    EXPECT_EQ(teacher.body, before_);
    EXPECT_EQ(Send("GET", "/api/file/NUMBO.CFX").body, before_);
    EXPECT_EQ(Send("GET", "/api/file/numbo.cfx", {}, std::string()).status, 404);
    EXPECT_EQ(Send("GET", "/api/file/numbo.cfx", {}, std::string(kSessionCookie) + "=forged").status, 404);
}

}  // namespace
