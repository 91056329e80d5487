#include "server/school_limits.h"

namespace server {

void TickSchoolLimits(SchoolLimits& limits) {
    const auto now = Clock::now();
    const std::lock_guard<std::mutex> guard(limits.mutex);
    ForgetLoginWindows(limits.logins, now);
    ForgetFullBudgets(limits.appends, now);
    ForgetFullBudgets(limits.answerAppends, now);
}

}  // namespace server
