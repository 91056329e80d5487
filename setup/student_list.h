// The welcome screen and the paged student list.
#pragma once

#include <cstdint>
#include <string>

namespace setup {

// Banner lines 1 and 2, built at start-up.
extern std::string bannerLine1;
extern std::string bannerLine2;

void DrawWelcomeScreen();

// Shows the list from `currentIndex` and returns the action key (Esc, A, D,
// E, S in either case), or kListChanged when names came in meanwhile
// (names_import.h); `currentIndex` becomes the selected slot.
std::uint8_t ShowStudentList();

// The first slot of the page that shows `top` (paging keeps a full page).
std::int16_t ClampTop(std::int16_t top, std::int16_t count);

}  // namespace setup
