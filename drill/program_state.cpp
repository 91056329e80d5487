/*
 * Defines the globals that the drill's screens share, with lookups for scheme colours and per-sign
 * settings.
 */
#include "drill/program_state.h"

#include "toolkit/screen.h"

namespace drill {

std::string pupilName;
std::int16_t operationNumber = 0;
std::int16_t drillTotal = 0;
std::int16_t completedCount = 0;
std::int16_t errorCount = 0;
ClockTime drillStartTime;
profile::Profile workingProfile = profile::DefaultProfile();

// Attribute 0x1E gives foreground 14 here and background 1 below.
int Foreground(int element) { return toolkit::SchemeAttr(element) & 0x0F; }

int Background(int element) { return (toolkit::SchemeAttr(element) >> 4) & 0x0F; }

// Operation constants count from 1, the profile array from 0. A sign other than '+', '-' or 'x'
// gets the division settings.
const profile::OperationSettings& SettingsForSign(char sign) {
    switch (sign) {
        case '+': return workingProfile[profile::kAddition - 1];
        case '-': return workingProfile[profile::kSubtraction - 1];
        case 'x': return workingProfile[profile::kMultiplication - 1];
        default: return workingProfile[profile::kDivision - 1];
    }
}

}  // namespace drill
