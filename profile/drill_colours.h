// The drill colour scheme: element names and default attributes. Used by the
// drill program and by the editor for a pupil's colours.
#pragma once

#include "toolkit/screen.h"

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
extern const toolkit::ElementNames kDrillElementNames;
extern const toolkit::SchemeAttributes kDrillDefaultColours;

// Writes the drill element names and default attributes into the current
// colour scheme.
void SetDrillColourScheme();

}  // namespace profile
