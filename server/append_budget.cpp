/*
 * Keeps a bucket of bytes for each client and works out its level only when asked, from the time
 * since its last update, so no timer has to fill it. CheckAppend only reads that level, TakeAppend
 * stores it less the bytes taken, and RefundAppend puts bytes back. Nothing here locks, so a call
 * that changes a budget must not overlap another on the same one.
 */
#include "server/append_budget.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace server {

namespace {

double Capacity(const AppendBudget& budget) { return static_cast<double>(budget.bytesPerMinute); }

double PerSecond(const AppendBudget& budget) { return Capacity(budget) / 60.0; }

// What the client may append now: what was left, plus what came in since.
double Level(const AppendBudget& budget, const AppendBucket& bucket, Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
    // At 65,536 bytes a minute, a bucket left empty holds 32,768 after 30 s and stays at 65,536
    // from 60 s on. A `now` before `updated` counts as no time passed, so the level never sinks.
    return std::min(Capacity(budget), bucket.bytes + std::max(0.0, seconds) * PerSecond(budget));
}

BudgetAnswer Answer(const AppendBudget& budget, double level, std::uint64_t bytes) {
    BudgetAnswer answer;
    const double wanted = static_cast<double>(bytes);
    if (wanted <= level) return answer;
    answer.fits = false;
    // With 1,000 bytes left of 65,536 a minute, a post of 4,096 lacks 3,096, which come in after
    // 2.83 s: the answer is 3. The rate is not 0 here, as the callers return first for a budget of
    // 0.
    const double wait = std::ceil((wanted - level) / PerSecond(budget));
    answer.retryAfterSeconds = static_cast<unsigned>(std::clamp(wait, 1.0, 3600.0));
    return answer;
}

// The client's bucket, made full for a client not seen lately. Room for a
// new one is made from clients whose budget is full again, else from the
// one that appended longest ago.
AppendBucket& BucketOf(AppendBudget& budget, const std::string& client, Clock::time_point now) {
    const auto found = budget.clients.find(client);
    if (found != budget.clients.end()) return found->second;
    if (budget.clients.size() >= kMaxBudgetClients) ForgetFullBudgets(budget, now);
    if (budget.clients.size() >= kMaxBudgetClients) {
        const auto oldest =
            std::min_element(budget.clients.begin(), budget.clients.end(),
                             [](const auto& a, const auto& b) { return a.second.updated < b.second.updated; });
        budget.clients.erase(oldest);
    }
    return budget.clients.emplace(client, AppendBucket{Capacity(budget), now}).first->second;
}

}  // namespace

BudgetAnswer CheckAppend(AppendBudget& budget, const std::string& client, std::uint64_t bytes,
                         Clock::time_point now) {
    if (budget.bytesPerMinute == 0) return {};
    const auto found = budget.clients.find(client);
    const double level = found == budget.clients.end() ? Capacity(budget) : Level(budget, found->second, now);
    return Answer(budget, level, bytes);
}

BudgetAnswer TakeAppend(AppendBudget& budget, const std::string& client, std::uint64_t bytes, Clock::time_point now) {
    if (budget.bytesPerMinute == 0) return {};
    AppendBucket& bucket = BucketOf(budget, client, now);
    const double level = Level(budget, bucket, now);
    const BudgetAnswer answer = Answer(budget, level, bytes);
    // A refusal stores the level too: `updated` moves on below, and what came in since the last
    // update would otherwise be lost.
    bucket.bytes = answer.fits ? level - static_cast<double>(bytes) : level;
    bucket.updated = now;
    return answer;
}

void RefundAppend(AppendBudget& budget, const std::string& client, std::uint64_t bytes, Clock::time_point now) {
    const auto found = budget.clients.find(client);
    // A client without a bucket counts as full, so there is nothing to give back.
    if (found == budget.clients.end()) return;
    AppendBucket& bucket = found->second;
    bucket.bytes = std::min(Capacity(budget), Level(budget, bucket, now) + static_cast<double>(bytes));
    bucket.updated = now;
}

void ForgetFullBudgets(AppendBudget& budget, Clock::time_point now) {
    std::erase_if(budget.clients,
                  [&](const auto& entry) { return Level(budget, entry.second, now) >= Capacity(budget); });
}

}  // namespace server
