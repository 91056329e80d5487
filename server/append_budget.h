// How much each client may append to Progress (or to Answers): a budget of bytes a minute,
// kept as a bucket that fills at that rate up to one minute's worth. A post
// that does not fit is refused whole and told when it would fit, so a page
// keeps its lines and sends them then; nothing of it is written. Without a
// budget (0) every post fits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "server/sessions.h"

namespace server {

constexpr std::uint64_t kDefaultAppendBudgetKb = 64;
// Answers: one line of at most some 80 bytes a verdict. A class of 30 pupils
// behind one address (a school's NAT: the client is the address) answering
// every 2 s appends 30 x 30 x 80 = 72,000 bytes a minute at most; the budget
// leaves more than twice that, for quicker pupils and lines sent late.
constexpr std::uint64_t kDefaultAnswerBudgetKb = 192;
// Clients whose budget is not full are remembered, this many at most.
constexpr std::size_t kMaxBudgetClients = 4096;

struct AppendBucket {
    double bytes = 0;  // what may still be appended at `updated`
    Clock::time_point updated;
};

struct AppendBudget {
    std::uint64_t bytesPerMinute = kDefaultAppendBudgetKb * 1024;  // 0: no budget
    std::unordered_map<std::string, AppendBucket> clients;
};

struct BudgetAnswer {
    bool fits = true;
    unsigned retryAfterSeconds = 0;  // when it does not fit: the wait until it would
};

// Whether `bytes` would fit now, without taking them.
BudgetAnswer CheckAppend(AppendBudget& budget, const std::string& client, std::uint64_t bytes, Clock::time_point now);
// Takes `bytes` from the client's budget when they fit.
BudgetAnswer TakeAppend(AppendBudget& budget, const std::string& client, std::uint64_t bytes, Clock::time_point now);
// Gives back bytes taken for a post that was not written after all.
void RefundAppend(AppendBudget& budget, const std::string& client, std::uint64_t bytes, Clock::time_point now);
// Forgets the clients whose budget has filled up again: they are as new ones.
void ForgetFullBudgets(AppendBudget& budget, Clock::time_point now);

}  // namespace server
