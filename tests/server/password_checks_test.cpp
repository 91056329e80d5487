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

// Each test calls HoldRunner, queues its checks, then calls Release and Ran once, in that order:
// Ran joins the pool, which would wait forever on a check still held.
class PasswordCheckQueue : public ::testing::Test {
protected:
    // The first check holds the runner until `release`, so the others wait;
    // it has begun when this returns.
    void HoldRunner() {
        std::promise<void> begun;
        ASSERT_TRUE(checks_.Submit(
            "held", "holder",
            [this, &begun] {
                begun.set_value();
                release_.get_future().wait();
            },
            [] {}));
        // Once begun, the held check no longer waits, so it takes none of the places the tests
        // fill.
        begun.get_future().wait();
    }
    void Release() { release_.set_value(); }
    // Captures the text by value, since the callback runs after this returns. The lock is there
    // because the pool has two threads.
    PasswordChecks::Check Noting(std::string what) {
        return [this, what] {
            const std::lock_guard<std::mutex> guard(mutex_);
            ran_.push_back(what);
        };
    }
    std::vector<std::string> Ran() {
        // After the join no pool thread is left to write, so ran_ is read without the lock.
        pool_.join();
        return ran_;
    }

    // Declared before checks_, whose strand is made from this pool's executor.
    boost::asio::thread_pool pool_{2};
    PasswordChecks checks_{boost::asio::make_strand(pool_.get_executor())};
    std::promise<void> release_;
    std::mutex mutex_;
    std::vector<std::string> ran_;
};

TEST_F(PasswordCheckQueue, AClassOrClientAskingLittleIsCheckedBeforeTheManyWaiting) {
    HoldRunner();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(checks_.Submit("4a", "guesser", Noting("guess"), Noting("put out")));
    // Each of these clients asks once, but their class has five waiting, so the lone teacher still
    // goes ahead.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(checks_.Submit("4b", "crowd" + std::to_string(i), Noting("crowd"), Noting("put out")));
    ASSERT_TRUE(checks_.Submit("4c", "teacher", Noting("teacher"), Noting("put out")));
    Release();
    const std::vector<std::string> ran = Ran();
    // 5 guesses, 5 of the crowd and 1 teacher; the held check notes nothing.
    ASSERT_EQ(ran.size(), 11u);
    EXPECT_EQ(ran.front(), "teacher");
}

TEST_F(PasswordCheckQueue, WhatMayWaitIsBoundedPerClientAndPerClass) {
    HoldRunner();
    // A new class each time, so only the client's bound can refuse the next one.
    for (std::size_t i = 0; i < server::kMaxWaitingChecksOfAClient; ++i) {
        ASSERT_TRUE(checks_.Submit("c" + std::to_string(i), "guesser", Noting("guess"), Noting("put out"))) << i;
    }
    EXPECT_FALSE(checks_.Submit("another", "guesser", Noting("refused"), Noting("put out")));
    // Here the clients differ and the class stays the same, so only the class's bound is met.
    for (std::size_t i = 0; i < server::kMaxWaitingChecksOfAClass; ++i) {
        ASSERT_TRUE(checks_.Submit("4a", "crowd" + std::to_string(i), Noting("crowd"), Noting("put out"))) << i;
    }
    EXPECT_FALSE(checks_.Submit("4a", "one more", Noting("refused"), Noting("put out")));
    EXPECT_TRUE(checks_.Submit("4b", "teacher", Noting("teacher"), Noting("put out")));
    Release();
    const std::vector<std::string> ran = Ran();
    EXPECT_EQ(ran.size(), server::kMaxWaitingChecksOfAClient + server::kMaxWaitingChecksOfAClass + 1);
    // A check refused by Submit runs neither of its callbacks; the false result is all the caller
    // gets.
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "refused"), 0);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "put out"), 0);
}

// When all that may wait does, one that asks less takes the place of the
// one that asks most, which is refused instead of checked.
TEST_F(PasswordCheckQueue, AFullQueueMakesRoomForACheckThatAsksLess) {
    HoldRunner();
    // Fills the whole queue with classes at their own bound, each client asking once.
    const std::size_t classes = server::kMaxWaitingChecks / server::kMaxWaitingChecksOfAClass;
    for (std::size_t c = 0; c < classes; ++c) {
        for (std::size_t i = 0; i < server::kMaxWaitingChecksOfAClass; ++i) {
            ASSERT_TRUE(checks_.Submit("c" + std::to_string(c), std::to_string(c) + "/" + std::to_string(i),
                                       Noting("guess"), Noting("put out")));
        }
    }
    // Class c0 already has its full share waiting, so it gains no place at another's cost.
    EXPECT_FALSE(checks_.Submit("c0", "one more", Noting("refused"), Noting("refused")));
    EXPECT_TRUE(checks_.Submit("4b", "teacher", Noting("teacher"), Noting("teacher put out")));
    Release();
    const std::vector<std::string> ran = Ran();
    // One guess gave way: kMaxWaitingChecks - 1 guesses, the teacher and one "put out" make
    // kMaxWaitingChecks + 1 notes.
    ASSERT_EQ(ran.size(), server::kMaxWaitingChecks + 1);
    EXPECT_EQ(ran.front(), "put out");
    EXPECT_EQ(ran[1], "teacher");
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "put out"), 1);
}

}  // namespace
