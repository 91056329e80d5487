// Tunes on the PC speaker.
#pragma once

#include <array>
#include <cstdint>

namespace drill {

struct TuneNote {
    std::int16_t frequency;  // Hz; 0 is a rest
    std::int16_t duration;   // ms at tempo 10
};

struct Tune {
    std::int16_t noteCount = 0;       // 0 or less: empty
    const TuneNote* notes = nullptr;  // constant data of the module, not owned
};

constexpr int kFanfareTune = 2;

// Slots 1..14 (index 0 unused). Filled by InitTunes.
extern std::array<Tune, 15> tuneTable;

// Sound module start: fills the tune table.
void InitTunes();
// Plays the whole tune; tempo above 0 (10 = durations as written).
void PlayTune(const Tune& tune, std::int16_t tempo, std::int16_t octaveShift);
// The completion siren.
void PlaySiren(std::int16_t rate, std::int16_t pitchSelector);

}  // namespace drill
