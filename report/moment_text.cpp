/*
 * Formats numbers, dates, times, durations and settings as text. AppendNumber and AppendTwoDigits
 * append digits to a string, and the other functions add separators, padding and units; no state
 * is kept between calls.
 */
#include "report/moment_text.h"

#include <cmath>

namespace report {

void AppendNumber(std::string& out, std::int64_t value) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    // Negating as unsigned also works for the lowest 64-bit value, whose positive counterpart does
    // not fit the signed type.
    std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // Runs at least once, so 0 gives "0". The digits come out last first and are appended in
    // reverse.
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative) out += '-';
    while (n > 0) out += digits[--n];
}

void AppendTwoDigits(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

std::string IsoDate(const Date& date) {
    std::string text;
    // Pads the year to four digits: 987 becomes "0987".
    if (date.year >= 0 && date.year < 1000) text += date.year < 10 ? "000" : date.year < 100 ? "00" : "0";
    AppendNumber(text, date.year);
    text += '-';
    AppendTwoDigits(text, date.month);
    text += '-';
    AppendTwoDigits(text, date.day);
    return text;
}

std::string IsoDateTime(Moment moment) {
    const std::int64_t day = DayOfMoment(moment);
    const int second = static_cast<int>(moment - day * 86400);
    std::string text = IsoDate(DateOfDay(day));
    text += ' ';
    AppendTwoDigits(text, second / 3600);
    text += ':';
    AppendTwoDigits(text, second / 60 % 60);
    text += ':';
    AppendTwoDigits(text, second % 60);
    return text;
}

std::string ClockText(const ClockTime& time) {
    std::string text;
    AppendNumber(text, time.hour);
    text += ':';
    AppendTwoDigits(text, time.minute);
    text += ':';
    AppendTwoDigits(text, time.second);
    return text;
}

// The form grows with the value: 45 gives "45 s", 443 gives "7:23" and 3725 gives "1:02:05".
std::string DurationText(std::int64_t seconds) {
    std::string text;
    if (seconds < 60) {
        AppendNumber(text, seconds);
        return text + " s";
    }
    if (seconds < 3600) {
        AppendNumber(text, seconds / 60);
    } else {
        AppendNumber(text, seconds / 3600);
        text += ':';
        AppendTwoDigits(text, static_cast<int>(seconds / 60 % 60));
    }
    text += ':';
    AppendTwoDigits(text, static_cast<int>(seconds % 60));
    return text;
}

std::string SettingsText(const Settings& settings) {
    std::string text;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        if (i > 0) text += '/';
        AppendNumber(text, settings[i]);
    }
    return text;
}

std::string PercentText(double share) {
    std::string text;
    // Rounds to a whole percent, halves away from zero: 0.125 gives "13 %".
    AppendNumber(text, std::llround(share * 100));
    return text + " %";
}

std::string SecondsText(double seconds) {
    // Rounding before the split lets a carry reach the whole seconds: 9.96 becomes 100 tenths and
    // so "10.0 s".
    const long long tenths = std::llround(seconds * 10);
    std::string text;
    AppendNumber(text, tenths / 10);
    text += '.';
    text += static_cast<char>('0' + tenths % 10);
    return text + " s";
}

}  // namespace report
