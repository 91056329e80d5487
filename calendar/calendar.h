// The proleptic Gregorian calendar as day numbers: days since 1970-01-01,
// with no time zone, so that day arithmetic is whole numbers. Used by the
// runner's virtual clock, its command line and the report.
#pragma once

#include <cstdint>

namespace calendar {

struct Date {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
};

bool IsLeapYear(int year);
// 28 to 31; `month` from 1 to 12.
int DaysInMonth(int year, int month);
// Whether the day exists (month 1..12, day 1..its month's days).
bool IsDate(const Date& date);

// Days since 1970-01-01 (negative before), and back.
std::int64_t DayNumber(const Date& date);
Date DateOfDay(std::int64_t dayNumber);

// 0 = Sunday .. 6 = Saturday.
int DayOfWeek(std::int64_t dayNumber);

}  // namespace calendar
