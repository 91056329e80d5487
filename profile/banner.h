// The banner texts both programs show.
#pragma once

#include <string>

namespace profile {

inline constexpr char kTitleLine[] = "Numbotron v 3.5     Jan, 1992";

// Built once at start-up from their stored bytes (46 and 51 characters).
std::string BuildBannerLine1();
std::string BuildBannerLine2();

}  // namespace profile
