// The banner screen that sign-on and the operation menu draw their lower
// window into.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace drill {

extern const std::array<std::string_view, 5> kGreetingArt;  // sign-on
extern const std::array<std::string_view, 5> kTitleArt;     // operation menu

extern std::string bannerLine1;
extern std::string bannerLine2;
void BuildBannerLines();

// Draws the banner screen with `art` and the function bar; leaves the lower
// window (columns 3-78, rows 13-23) as the current text window.
void DrawBannerScreen(const std::array<std::string_view, 5>& art, std::string_view functionBarText);

}  // namespace drill
