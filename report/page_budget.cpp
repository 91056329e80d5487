/*
 * Decides whether more bytes fit the page, with the room held at zero because Count may already
 * have passed the limit.
 */
#include "report/page_budget.h"

namespace report {

bool PageBudget::Take(std::size_t bytes, std::size_t reserve) {
    const std::size_t room = limit_ > used_ + reserve ? limit_ - used_ - reserve : 0;
    if (bytes > room) return false;
    used_ += bytes;
    return true;
}

}  // namespace report
