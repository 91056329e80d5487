#include "calendar/calendar.h"
#include "report/log_model.h"

namespace report {

// Day arithmetic in whole days, with no time zone: the one calendar's.
std::int64_t DayNumber(const Date& date) { return calendar::DayNumber({date.year, date.month, date.day}); }

Date DateOfDay(std::int64_t dayNumber) {
    const calendar::Date date = calendar::DateOfDay(dayNumber);
    return {date.year, date.month, date.day};
}

Moment MomentOf(const Date& date, const ClockTime& time) {
    return DayNumber(date) * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
}

// Rounds down too: second -1 belongs to day -1, not day 0.
std::int64_t DayOfMoment(Moment moment) { return moment >= 0 ? moment / 86400 : (moment - 86399) / 86400; }

}  // namespace report
