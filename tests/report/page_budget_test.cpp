// The page's budget at its edges: what exactly fits is taken, a byte more is
// not, and bytes every page has may overdraw it without wrapping round.
#include "report/page_budget.h"

#include <gtest/gtest.h>

namespace {

using report::PageBudget;

TEST(PageBudget, TakesWhatFitsBesideTheReserveAndNothingMore) {
    PageBudget budget(1000);
    budget.Count(400);
    EXPECT_FALSE(budget.Take(601));
    EXPECT_EQ(budget.Used(), 400u);
    EXPECT_FALSE(budget.Take(301, 300));
    EXPECT_TRUE(budget.Take(300, 300));
    EXPECT_TRUE(budget.Take(300));
    EXPECT_EQ(budget.Used(), 1000u);
    EXPECT_FALSE(budget.Take(1));
    EXPECT_TRUE(budget.Take(0));
}

TEST(PageBudget, ChartsLeaveTheDrillListsTheirShare) {
    PageBudget budget(PageBudget::kDrillRowsBytes + 100);
    EXPECT_FALSE(budget.TakeCharts(101));
    EXPECT_TRUE(budget.TakeCharts(100));
    EXPECT_FALSE(budget.TakeCharts(1));
    EXPECT_TRUE(budget.Take(PageBudget::kDrillRowsBytes));
}

TEST(PageBudget, APageOverdrawnByItsFixedPartsTakesNothing) {
    PageBudget budget(1000);
    budget.Count(5000);
    EXPECT_FALSE(budget.Take(1));
    EXPECT_FALSE(budget.TakeCharts(1));
    EXPECT_EQ(budget.Used(), 5000u);
}

}  // namespace
