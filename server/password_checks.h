// The teacher's password checks of every class, run one at a time (each
// takes 9 MiB) in a fair order rather than as they came: the next check is
// the waiting one whose class and whose client have asked for the fewest
// checks since checks began to wait (those refused included). So one
// client's guesses at many classes, or many clients' guesses at one class,
// wait behind their own, and the login of a teacher of another class is
// checked next. What may wait is bounded per client, per class and in all;
// when all that may wait does, a check that asks less takes the place of the
// one that asks most.
#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace server {

// A check takes some 20 to 50 ms: more waiting than this would be answered
// after the page has given up (15 s).
constexpr std::size_t kMaxWaitingChecks = 256;
constexpr std::size_t kMaxWaitingChecksOfAClient = 32;
constexpr std::size_t kMaxWaitingChecksOfAClass = 32;
// Classes and clients whose checks asked for are remembered, this many each.
constexpr std::size_t kMaxAskers = 4096;

class PasswordChecks {
public:
    using Check = std::function<void()>;

    // The checks run on `runner`, which runs one job at a time (a strand).
    explicit PasswordChecks(boost::asio::any_io_executor runner) : runner_(std::move(runner)) {}
    PasswordChecks(const PasswordChecks&) = delete;
    PasswordChecks& operator=(const PasswordChecks&) = delete;

    // Queues the check of a login of class `room` from `client`; false,
    // queueing nothing, when as many checks of either wait already, or as
    // many in all and none asks more. A check put out of the queue for it
    // gets its `refuse` run instead (on the caller's thread).
    bool Submit(const std::string& room, const std::string& client, Check check, Check refuse);

private:
    struct Waiting {
        std::string room;
        std::string client;
        Check check;
        Check refuse;
    };
    // With mutex_ held: the checks the class and the client have asked for,
    // the more of the two.
    std::uint64_t Load(const std::string& room, const std::string& client) const;
    // On the runner: runs the fairest waiting check, then goes on while any wait.
    void RunNext();

    boost::asio::any_io_executor runner_;
    std::mutex mutex_;              // guards the rest
    std::vector<Waiting> waiting_;  // in the order they came
    bool running_ = false;
    // Checks asked for since checks began to wait (forgotten once none wait,
    // or when too many classes and clients asked), and checks waiting, per
    // class and per client.
    std::unordered_map<std::string, std::uint64_t> askedOfRoom_, askedOfClient_;
    std::unordered_map<std::string, std::size_t> waitingOfRoom_, waitingOfClient_;
};

}  // namespace server
