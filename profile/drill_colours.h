// The drill colour scheme: element names and default attributes, the
// meaning of a record's 16 colour words. The drill shows them; the editor
// shows them for a pupil's colours. Each program makes them the toolkit's
// current scheme itself (toolkit::SetColourScheme).
#pragma once

#include <array>
#include <cstdint>

namespace profile {

enum DrillElement : int {
    kScreenBackground = 0,
    kAnnouncementFrame = 1,
    kAnnouncementText = 2,
    kTimerBar = 3,
    kCompletedProblems = 4,
    kCurrentProblem = 5,
    kProblemsLeft = 6,
    kBannerHeader = 7,
    kClueWindow = 8,
    kMenuChoices = 9,
    kHelpWindowFrame = 10,
    kHelpWindowText = 11,
    kFunctionBar = 12,
    kEditFieldSignon = 13,
    kErrorWarningFrame = 14,
    kErrorWarningText = 15,
};

// Element names, each 20 characters filled with blanks on the right.
extern const std::array<const char*, 16> kDrillElementNames;
extern const std::array<std::uint16_t, 16> kDrillDefaultColours;

}  // namespace profile
