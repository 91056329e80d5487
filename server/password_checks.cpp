/*
 * Queues password checks and runs them one at a time on runner_, taking next the one whose class
 * and client have asked least. Submit counts the request, applies the limits and queues it, and
 * starts RunNext only when none is under way; RunNext then posts itself until the queue is empty.
 * The mutex guards the queue, the counts and running_, but is not held while a callback runs.
 */
#include "server/password_checks.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <utility>

namespace server {

namespace {

void Drop(std::unordered_map<std::string, std::size_t>& counts, const std::string& key) {
    const auto it = counts.find(key);
    // Entries go at zero, so the waiting maps hold only names that have a check queued.
    if (it != counts.end() && --it->second == 0) counts.erase(it);
}

template <class Counts>
std::uint64_t CountOf(const Counts& counts, const std::string& key) {
    const auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
}

}  // namespace

std::uint64_t PasswordChecks::Load(const std::string& room, const std::string& client) const {
    // The larger count decides, so a busy class or a busy client is enough to put a check back.
    // Call it with mutex_ held.
    return std::max(CountOf(askedOfRoom_, room), CountOf(askedOfClient_, client));
}

bool PasswordChecks::Submit(const std::string& room, const std::string& client, Check check, Check refuse) {
    Check putOut;
    bool start = false;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        // Bounds the memory for names; the loads of all start again from zero.
        if (askedOfRoom_.size() >= kMaxAskers || askedOfClient_.size() >= kMaxAskers) {
            askedOfRoom_.clear();
            askedOfClient_.clear();
        }
        // Counted before the limits, so refused requests raise the load too.
        ++askedOfRoom_[room];
        ++askedOfClient_[client];
        if (CountOf(waitingOfRoom_, room) >= kMaxWaitingChecksOfAClass ||
            CountOf(waitingOfClient_, client) >= kMaxWaitingChecksOfAClient) {
            return false;
        }
        if (waiting_.size() >= kMaxWaitingChecks) {
            // The one that asks most (the latest of those) makes room for one
            // that asks less.
            const std::uint64_t asks = Load(room, client);
            auto most = waiting_.end();
            std::uint64_t highest = 0;
            for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
                const std::uint64_t load = Load(it->room, it->client);
                // With waiting loads 7, 7 and 3, a newcomer with 5 puts out the second 7; one with
                // 7 is itself turned away below.
                if (load >= highest) {
                    highest = load;
                    most = it;
                }
            }
            if (most == waiting_.end() || highest <= asks) return false;
            Drop(waitingOfRoom_, most->room);
            Drop(waitingOfClient_, most->client);
            putOut = std::move(most->refuse);
            waiting_.erase(most);
        }
        ++waitingOfRoom_[room];
        ++waitingOfClient_[client];
        waiting_.push_back({room, client, std::move(check), std::move(refuse)});
        start = !std::exchange(running_, true);
    }
    // Called after the lock is released, since a callback that came back to Submit would otherwise
    // deadlock.
    if (putOut) putOut();
    if (start) boost::asio::post(runner_, [this] { RunNext(); });
    return true;
}

void PasswordChecks::RunNext() {
    Check check;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        // The first of those whose class and client ask least.
        auto fairest = waiting_.begin();
        std::uint64_t least = UINT64_MAX;
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
            const std::uint64_t asked = Load(it->room, it->client);
            if (asked < least) {
                least = asked;
                fairest = it;
            }
        }
        Drop(waitingOfRoom_, fairest->room);
        Drop(waitingOfClient_, fairest->client);
        check = std::move(fairest->check);
        waiting_.erase(fairest);
    }
    check();
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        // Tested and cleared under one lock: a check submitted in between would otherwise find
        // running_ true and wait with nobody to run it.
        if (waiting_.empty()) {
            running_ = false;
            askedOfRoom_.clear();
            askedOfClient_.clear();
            return;
        }
    }
    boost::asio::post(runner_, [this] { RunNext(); });
}

}  // namespace server
