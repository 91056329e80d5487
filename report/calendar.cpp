/*
 * Does date arithmetic on whole days and seconds counted from 1 January 1970, which is day 0.
 * DayNumber and DateOfDay undo each other, and both count years from March, so that a leap day
 * falls at the end of its year.
 */
#include "report/log_model.h"

namespace report {

// Days from civil dates and back in the proleptic Gregorian calendar
// (H. Hinnant's algorithms), so day arithmetic needs no time zone.
std::int64_t DayNumber(const Date& date) {
    // January and February belong to the year before: 1 January 1970 is counted in 1969, as month
    // 10 from March.
    const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    // Division truncates toward zero, so negative years are shifted first to round down.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (date.month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Date DateOfDay(std::int64_t dayNumber) {
    const std::int64_t z = dayNumber + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

Moment MomentOf(const Date& date, const ClockTime& time) {
    return DayNumber(date) * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
}

// Rounds down too: second -1 belongs to day -1, not day 0.
std::int64_t DayOfMoment(Moment moment) { return moment >= 0 ? moment / 86400 : (moment - 86399) / 86400; }

}  // namespace report
