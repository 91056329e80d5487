/*
 * Reads the system clock and splits it into local calendar fields with localtime_r, which fills
 * the caller's own buffer.
 */
#include "platform/host/local_clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace pc {

TimeOfDay LocalTimeOfDay() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // tm_sec can reach 60 in a leap second, hence the cap at 59; the last field is hundredths, so
    // 987 ms gives 98.
    return {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(ms / 10)};
}

Date LocalDate() {
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

}  // namespace pc
