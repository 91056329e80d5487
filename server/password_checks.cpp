#include "server/password_checks.h"

#include <boost/asio/post.hpp>

#include <algorithm>

namespace server {

namespace {

void Drop(std::unordered_map<std::string, std::size_t>& counts, const std::string& key) {
    const auto it = counts.find(key);
    if (it != counts.end() && --it->second == 0) counts.erase(it);
}

template <class Counts>
std::uint64_t CountOf(const Counts& counts, const std::string& key) {
    const auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
}

}  // namespace

bool PasswordChecks::Submit(const std::string& room, const std::string& client, Check check) {
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        std::size_t& ofRoom = waitingOfRoom_[room];
        std::size_t& ofClient = waitingOfClient_[client];
        if (waiting_.size() >= kMaxWaitingChecks || ofRoom >= kMaxWaitingChecksOfAClass ||
            ofClient >= kMaxWaitingChecksOfAClient) {
            if (ofRoom == 0) waitingOfRoom_.erase(room);
            if (ofClient == 0) waitingOfClient_.erase(client);
            return false;
        }
        ++ofRoom;
        ++ofClient;
        waiting_.push_back({room, client, std::move(check)});
        if (running_) return true;
        running_ = true;
    }
    boost::asio::post(runner_, [this] { RunNext(); });
    return true;
}

void PasswordChecks::RunNext() {
    Check check;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        // The first of those whose class and client ask least: the fewest
        // checks run and waiting, of the class and of the client alike.
        const auto load = [this](const Waiting& w) {
            return std::max(CountOf(ranOfRoom_, w.room) + CountOf(waitingOfRoom_, w.room),
                            CountOf(ranOfClient_, w.client) + CountOf(waitingOfClient_, w.client));
        };
        auto fairest = waiting_.begin();
        std::uint64_t least = UINT64_MAX;
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
            const std::uint64_t asked = load(*it);
            if (asked < least) {
                least = asked;
                fairest = it;
            }
        }
        ++ranOfRoom_[fairest->room];
        ++ranOfClient_[fairest->client];
        Drop(waitingOfRoom_, fairest->room);
        Drop(waitingOfClient_, fairest->client);
        check = std::move(fairest->check);
        waiting_.erase(fairest);
    }
    check();
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        if (waiting_.empty()) {
            running_ = false;
            ranOfRoom_.clear();
            ranOfClient_.clear();
            return;
        }
    }
    boost::asio::post(runner_, [this] { RunNext(); });
}

}  // namespace server
