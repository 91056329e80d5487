// The order and the bounds of the password checks' queue, with checks that
// only note that they ran.
#include <gtest/gtest.h>

#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "server/password_checks.h"

namespace {

using server::PasswordChecks;

class PasswordCheckQueue : public ::testing::Test {
protected:
    // The first check holds the runner until `release`, so the others wait.
    void HoldRunner() {
        ASSERT_TRUE(checks_.Submit("held", "holder", [this] { release_.get_future().wait(); }));
    }
    void Release() { release_.set_value(); }
    PasswordChecks::Check Noting(std::string what) {
        return [this, what] {
            const std::lock_guard<std::mutex> guard(mutex_);
            ran_.push_back(what);
        };
    }
    std::vector<std::string> Ran() {
        pool_.join();
        return ran_;
    }

    boost::asio::thread_pool pool_{2};
    PasswordChecks checks_{boost::asio::make_strand(pool_.get_executor())};
    std::promise<void> release_;
    std::mutex mutex_;
    std::vector<std::string> ran_;
};

TEST_F(PasswordCheckQueue, AClassOrClientAskingLittleIsCheckedBeforeTheManyWaiting) {
    HoldRunner();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(checks_.Submit("4a", "guesser", Noting("guess")));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(checks_.Submit("4b", "crowd" + std::to_string(i), Noting("crowd")));
    ASSERT_TRUE(checks_.Submit("4c", "teacher", Noting("teacher")));
    Release();
    const std::vector<std::string> ran = Ran();
    ASSERT_EQ(ran.size(), 11u);
    EXPECT_EQ(ran.front(), "teacher");
}

TEST_F(PasswordCheckQueue, WhatMayWaitIsBoundedPerClientAndPerClass) {
    HoldRunner();
    for (std::size_t i = 0; i < server::kMaxWaitingChecksOfAClient; ++i) {
        ASSERT_TRUE(checks_.Submit("c" + std::to_string(i), "guesser", Noting("guess"))) << i;
    }
    EXPECT_FALSE(checks_.Submit("another", "guesser", Noting("refused")));
    for (std::size_t i = 0; i < server::kMaxWaitingChecksOfAClass; ++i) {
        ASSERT_TRUE(checks_.Submit("4a", "crowd" + std::to_string(i), Noting("crowd"))) << i;
    }
    EXPECT_FALSE(checks_.Submit("4a", "one more", Noting("refused")));
    EXPECT_TRUE(checks_.Submit("4b", "teacher", Noting("teacher")));
    Release();
    const std::vector<std::string> ran = Ran();
    EXPECT_EQ(ran.size(), server::kMaxWaitingChecksOfAClient + server::kMaxWaitingChecksOfAClass + 1);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "refused"), 0);
}

}  // namespace
