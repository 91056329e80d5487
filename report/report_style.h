// The look of the report page: its style sheet and the operations' colours.
#pragma once

#include <string>

namespace report {

extern const char* const kReportCss;

struct OperationStyle {
    const char* colour;
    bool dashed;  // the mixed drills
};

// Colours that stay apart for colour-blind readers; index 0 is drill 1.
const OperationStyle& StyleOfOperation(int operation);

}  // namespace report
