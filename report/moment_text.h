// Dates, times, durations and numbers as the report writes them. Reports of
// long logs write these hundreds of thousands of times, so they append to a
// string rather than format through printf.
#pragma once

#include <cstdint>
#include <string>

#include "report/log_model.h"

namespace report {

void AppendNumber(std::string& out, std::int64_t value);
void AppendTwoDigits(std::string& out, int value);  // 0-99 with a leading zero

std::string IsoDate(const Date& date);               // 1992-01-15
std::string IsoDateTime(Moment moment);              // 1992-01-15 09:05:07
std::string ClockText(const ClockTime& time);        // 9:05:07
std::string DurationText(std::int64_t seconds);      // 7 s, 1:05, 1:02:05
std::string SettingsText(const Settings& settings);  // 0/9/0/9/100/0/5/2
std::string PercentText(double share);               // 0.853 -> 85 %
std::string SecondsText(double seconds);             // 4.25 -> 4.3 s

}  // namespace report
