// The time of day and the date of the machine's own clock, in its time zone.
// The window and the browser both keep the real time.
#pragma once

#include "platform/backend.h"

namespace pc {

TimeOfDay LocalTimeOfDay();
Date LocalDate();

}  // namespace pc
