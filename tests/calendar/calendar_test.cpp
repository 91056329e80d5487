// The one calendar: day numbers both ways, month lengths and weekdays, held
// to dates everyone knows and to the rule that each day follows the one
// before it.
#include "calendar/calendar.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using calendar::Date;

TEST(Calendar, KnownDaysHaveTheirNumbersAndWeekdays) {
    const struct {
        Date date;
        std::int64_t number;
        int weekday;  // 0 = Sunday
    } cases[] = {
        {{1970, 1, 1}, 0, 4},     {{1969, 12, 31}, -1, 3},   {{1992, 1, 1}, 8035, 3},    {{2000, 2, 29}, 11016, 2},
        {{2000, 3, 1}, 11017, 3}, {{1900, 3, 1}, -25508, 4}, {{2099, 12, 31}, 47481, 4}, {{1600, 1, 1}, -135140, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.date.year << "-" << c.date.month << "-" << c.date.day);
        EXPECT_EQ(calendar::DayNumber(c.date), c.number);
        EXPECT_EQ(calendar::DayOfWeek(c.number), c.weekday);
        const Date back = calendar::DateOfDay(c.number);
        EXPECT_EQ(back.year, c.date.year);
        EXPECT_EQ(back.month, c.date.month);
        EXPECT_EQ(back.day, c.date.day);
    }
}

TEST(Calendar, LeapYearsEveryFourthButCenturiesOnlyEveryFourHundredth) {
    const struct {
        int year;
        bool leap;
    } cases[] = {{1992, true}, {1993, false}, {1900, false}, {2000, true}, {2100, false}, {2400, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(calendar::IsLeapYear(c.year), c.leap) << c.year;
        EXPECT_EQ(calendar::DaysInMonth(c.year, 2), c.leap ? 29 : 28) << c.year;
        EXPECT_EQ(calendar::IsDate({c.year, 2, 29}), c.leap) << c.year;
    }
    EXPECT_EQ(calendar::DaysInMonth(1992, 4), 30);
    EXPECT_EQ(calendar::DaysInMonth(1992, 12), 31);
    EXPECT_FALSE(calendar::IsDate({1992, 4, 31}));
    EXPECT_FALSE(calendar::IsDate({1992, 13, 1}));
    EXPECT_FALSE(calendar::IsDate({1992, 0, 1}));
    EXPECT_FALSE(calendar::IsDate({1992, 1, 0}));
}

// Four centuries on either side of 1970, day by day: every number's date is
// the day after the date of the number before, and the weekdays go round.
TEST(Calendar, EveryDayFollowsTheDayBefore) {
    const std::int64_t first = calendar::DayNumber({1570, 1, 1});
    const std::int64_t last = calendar::DayNumber({2370, 12, 31});
    Date expected{1570, 1, 1};
    int weekday = calendar::DayOfWeek(first);
    for (std::int64_t n = first; n <= last; ++n) {
        const Date date = calendar::DateOfDay(n);
        ASSERT_TRUE(date.year == expected.year && date.month == expected.month && date.day == expected.day)
            << "day " << n << " is " << date.year << "-" << date.month << "-" << date.day;
        ASSERT_EQ(calendar::DayNumber(date), n);
        ASSERT_EQ(calendar::DayOfWeek(n), weekday) << "day " << n;
        weekday = (weekday + 1) % 7;
        if (++expected.day > calendar::DaysInMonth(expected.year, expected.month)) {
            expected.day = 1;
            if (++expected.month > 12) {
                expected.month = 1;
                ++expected.year;
            }
        }
    }
}

}  // namespace
