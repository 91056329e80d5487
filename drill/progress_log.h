// The "Progress" log kept for the teacher, and the completion screen.
#pragma once

#include <cstdint>
#include <string>

namespace drill {

struct ElapsedTime {
    std::string text;      // "7 sec", "1:05", "1:02:05"; "0 sec" for no time at all
    std::int32_t seconds;  // the true length, also past 32767 seconds
};

// From a start clock reading to an end reading; an end hour below the start
// hour means the drill went past midnight.
ElapsedTime ElapsedTimeText(std::int16_t startHour, std::int16_t startMinute, std::int16_t startSecond,
                            std::int16_t endHour, std::int16_t endMinute, std::int16_t endSecond);


// Writes the start line of the chosen drill and stores the drill start time.
void WriteStartLine();
// Finish line, congratulation window and siren; leaves 40-column text mode.
void FinishDrill();

}  // namespace drill
