// The drill program's state, one set for the whole run.
#pragma once

#include <cstdint>
#include <string>

#include "profile/student_record.h"

namespace drill {

struct ClockTime {
    std::int16_t hour = 0;
    std::int16_t minute = 0;
    std::int16_t second = 0;
};

extern std::string pupilName;         // trimmed capitals, at most 30 characters
extern std::int16_t operationNumber;  // 1..7 a drill, 0 leave; other values on sign-on and menu
extern std::int16_t drillTotal;
extern std::int16_t completedCount;
extern std::int16_t errorCount;
extern ClockTime drillStartTime;
extern profile::Profile workingProfile;

// Colours of a drill colour scheme element in graphics: foreground is the
// attribute's low nibble, background its high nibble (blink bit included).
int Foreground(int element);
int Background(int element);

// The settings of the operation a problem sign belongs to ('+', '-', 'x', '/').
const profile::OperationSettings& SettingsForSign(char sign);

}  // namespace drill
