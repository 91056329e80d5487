// The operation menu, the drill program's home screen, and the start
// announcement of a drill.
#pragma once

#include <cstdint>

namespace drill {

// Total and sound value of drill 1..7 from the working profile (16-bit sums
// and products, div truncating); the sound value is the product of the sound
// levels (SoundLevelOf), so it is above 0 only when every operation sounds.
std::int16_t DrillTotalFor(int drill);
std::int16_t AnnouncementSoundFor(int drill);

// On return the operation number is 1..7 (announced and logged) or 0 (leave).
void RunOperationMenu();
void ShowStartAnnouncement(std::int16_t soundValue);

}  // namespace drill
