// A school's class is opened by a job of the classes' pool, never on the
// thread that read the request: while a class's opening is held up, the
// classes served already answer, the requests for the class being opened
// wait for that one opening and go on once it is done, and no more openings
// wait than the school serves classes. The school's routes in this process,
// with the pool held by jobs of the test's own until it lets them go.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <boost/beast/http/verb.hpp>

#include <chrono>
#include <filesystem>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/pools.h"
#include "server/routes.h"
#include "server/school_classes.h"
#include "tests/support/scratch_folder.h"

namespace {

// Long enough for an answer that needs no opening on the slowest machine;
// a pass never waits for it.
constexpr auto kAnswerWait = std::chrono::seconds(20);

std::string HeaderOf(const server::Response& r, const std::string& name) {
    for (const auto& [field, value] : r.headers) {
        if (field == name) return value;
    }
    return {};
}

bool Waiting(const std::future<server::Response>& answer) {
    return answer.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
}

int StatusWhenAnswered(std::future<server::Response>& answer) {
    if (answer.wait_for(kAnswerWait) != std::future_status::ready) return -1;
    return answer.get().status;
}

class SchoolOpening : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"4a", "4b", "4c"}) ASSERT_EQ(::mkdir((school_ / name).c_str(), 0755), 0);
        folder_ = ::open(school_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder_, 0);
        app_.emplace();
        app_->classes.school = std::make_unique<server::SchoolClasses>();
        app_->classes.school->folder = folder_;
        app_->classes.school->shown = school_.path().string();
        app_->classes.school->helpFile = "help\r\n";
        app_->pools = &pools_;
    }
    void TearDown() override {
        Release();
        pools_.FinishFiles();
        app_.reset();
        ::close(folder_);
    }

    // Holds every thread of the classes' pool until Release: an opening
    // asked for meanwhile waits behind.
    void HoldOpenings() {
        const auto holding = std::make_shared<std::latch>(server::Pools::kClassThreads);
        for (int i = 0; i < server::Pools::kClassThreads; ++i) {
            boost::asio::post(pools_.classes, [holding, released = released_] {
                holding->count_down();
                released.wait();
            });
        }
        holding->wait();
    }
    void Release() {
        if (!releasedYet_) release_.set_value();
        releasedYet_ = true;
    }

    std::future<server::Response> Request(const std::string& target) {
        server::RequestHead head;
        head.method = boost::beast::http::verb::get;
        head.target = target;
        head.host = "127.0.0.1";
        head.hostFields = 1;
        head.peer = head.client = head.local = "127.0.0.1";
        auto answer = std::make_shared<std::promise<server::Response>>();
        server::Answer(*app_, head, {}, [answer](server::Response r) { answer->set_value(std::move(r)); });
        return answer->get_future();
    }

    testsupport::ScratchFolder school_{"school-opening"};
    int folder_ = -1;
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    bool releasedYet_ = false;
    server::Pools pools_;
    std::optional<server::App> app_;
};

TEST_F(SchoolOpening, AServedClassAnswersWhileAnotherIsOpenedAndThatOnesRequestsWaitForIt) {
    auto first = Request("/4a/api/hello");
    ASSERT_EQ(StatusWhenAnswered(first), 200);

    HoldOpenings();
    std::vector<std::future<server::Response>> held;
    held.push_back(Request("/4b/api/hello"));
    held.push_back(Request("/4b/api/hello"));
    held.push_back(Request("/4b?x=1"));
    auto served = Request("/4a/api/hello");
    EXPECT_EQ(StatusWhenAnswered(served), 200);
    // A name that is no class name needs no opening.
    auto noName = Request("/4B/api/hello");
    EXPECT_EQ(StatusWhenAnswered(noName), 404);
    for (const auto& answer : held) EXPECT_TRUE(Waiting(answer));
    EXPECT_FALSE(std::filesystem::exists(school_ / "4b" / "numbo.hlp"));

    Release();
    EXPECT_EQ(StatusWhenAnswered(held[0]), 200);
    EXPECT_EQ(StatusWhenAnswered(held[1]), 200);
    ASSERT_EQ(held[2].wait_for(kAnswerWait), std::future_status::ready);
    const server::Response moved = held[2].get();
    EXPECT_EQ(moved.status, 301);
    EXPECT_EQ(HeaderOf(moved, "Location"), "/4b/?x=1");
    EXPECT_TRUE(std::filesystem::exists(school_ / "4b" / "numbo.hlp"));
}

TEST_F(SchoolOpening, NoMoreOpeningsWaitThanTheClassesServed) {
    app_->classes.school->maxClasses = 2;
    HoldOpenings();
    auto a = Request("/4a/api/hello");
    auto b = Request("/4b/api/hello");
    // A third name, a class or none, finds the openings full: refused at
    // once, to be asked again.
    auto full = Request("/4c/api/hello");
    auto unknown = Request("/4z/api/hello");
    ASSERT_EQ(full.wait_for(kAnswerWait), std::future_status::ready);
    const server::Response refused = full.get();
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(HeaderOf(refused, "Retry-After"), "1");
    EXPECT_EQ(StatusWhenAnswered(unknown), 503);
    // A class being opened takes more requests.
    auto again = Request("/4b/api/hello");
    EXPECT_TRUE(Waiting(a));
    EXPECT_TRUE(Waiting(b));
    EXPECT_TRUE(Waiting(again));

    Release();
    EXPECT_EQ(StatusWhenAnswered(a), 200);
    EXPECT_EQ(StatusWhenAnswered(b), 200);
    EXPECT_EQ(StatusWhenAnswered(again), 200);
    // The openings are done: a name of no class is looked for, and is none;
    // a class beyond the two served is not served.
    auto none = Request("/4z/api/hello");
    EXPECT_EQ(StatusWhenAnswered(none), 404);
    auto beyond = Request("/4c/api/hello");
    EXPECT_EQ(StatusWhenAnswered(beyond), 404);
}

}  // namespace
