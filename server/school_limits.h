// One client's share of the whole school, beside its share of each class:
// its wrong passwords and its appends to every class together are counted
// too, so that a client's share does not grow with the number of classes.
// A server of one folder is a school of one class.
#pragma once

#include <cstdint>
#include <mutex>

#include "server/append_budget.h"
#include "server/login_limit.h"

namespace server {

constexpr int kDefaultSchoolWrongPasswords = 20;
constexpr std::uint64_t kDefaultSchoolAppendBudgetKb = 1280;
// Twenty classes' Answers at once behind one address.
constexpr std::uint64_t kDefaultSchoolAnswerBudgetKb = 20 * kDefaultAnswerBudgetKb;

struct SchoolLimits {
    // Taken after a class's mutex where both are held.
    std::mutex mutex;
    LoginLimits logins{kDefaultSchoolWrongPasswords, {}};
    AppendBudget appends{kDefaultSchoolAppendBudgetKb * 1024, {}};
    AppendBudget answerAppends{kDefaultSchoolAnswerBudgetKb * 1024, {}};
};

// Every few seconds: windows that are over and budgets that are full again go.
void TickSchoolLimits(SchoolLimits& limits);

}  // namespace server
