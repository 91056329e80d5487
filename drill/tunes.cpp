#include "drill/tunes.h"

#include <algorithm>
#include <cstdlib>

#include "platform/speaker.h"

namespace drill {

std::array<Tune, 15> tuneTable{};

namespace {

// Note frequencies (Hz) for the longer tunes of the spare slots.
constexpr std::int16_t C4 = 262, D4 = 294, E4 = 330, F4 = 349, G4 = 392, A4 = 440, B4 = 494, C5 = 523, D5 = 587,
                       E5 = 659, F5 = 698, G5 = 784, A5 = 880, C6 = 1047, R = 0;

// Slot 2: the announcement fanfare.
constexpr TuneNote kFanfare[] = {{1700, 130}, {1800, 100}, {1900, 130}, {2600, 150},
                                 {0, 150},    {1700, 150}, {2600, 500}};

// Slots 3-7: the wrong-answer tunes.
constexpr TuneNote kGrumble[] = {{60, 50}, {40, 50}, {20, 50}, {0, 180}, {30, 100}, {0, 150},
                                 {30, 50}, {35, 50}, {40, 50}, {30, 50}, {40, 50}};
constexpr TuneNote kSlideUp[] = {{20, 100}, {30, 80},  {40, 70},  {50, 50},  {60, 30},  {70, 30},  {80, 20},
                                 {100, 10}, {120, 10}, {140, 10}, {160, 15}, {190, 15}, {220, 20}, {250, 10}};
constexpr TuneNote kStepsDown[] = {{300, 200}, {0, 100}, {200, 50}, {0, 100}, {100, 50}, {0, 100},
                                   {80, 50},   {0, 100}, {60, 50},  {0, 100}, {40, 50},  {0, 100},
                                   {30, 100},  {0, 100}, {20, 50},  {0, 100}, {20, 250}};
constexpr TuneNote kWobble[] = {{520, 200}, {0, 100},   {430, 150}, {0, 50},   {550, 150},
                                {0, 100},   {520, 250}, {0, 100},   {420, 200}};
constexpr TuneNote kBuzz[] = {{40, 150}, {0, 150}, {25, 400}};

// Slots 1 and 8-14: longer tunes that no screen plays at present.
constexpr TuneNote kScaleUpAndDown[] = {{C4, 150}, {D4, 150}, {E4, 150}, {F4, 150}, {G4, 150}, {A4, 150},
                                        {B4, 150}, {C5, 300}, {R, 100},  {C5, 150}, {B4, 150}, {A4, 150},
                                        {G4, 150}, {F4, 150}, {E4, 150}, {D4, 150}, {C4, 400}};
constexpr TuneNote kMarch[] = {{G4, 200}, {G4, 100}, {C5, 300}, {R, 100},  {E5, 200}, {E5, 100},
                               {C5, 300}, {R, 100},  {G4, 200}, {G4, 100}, {C5, 200}, {E5, 200},
                               {G5, 400}, {R, 100},  {E5, 200}, {C5, 200}, {G4, 200}, {C5, 500}};
constexpr TuneNote kLullaby[] = {{E4, 300}, {G4, 300}, {E4, 300}, {C4, 600}, {R, 150},  {D4, 300}, {E4, 300},
                                 {F4, 300}, {E4, 600}, {R, 150},  {G4, 300}, {A4, 300}, {G4, 300}, {E4, 600},
                                 {R, 150},  {D4, 300}, {E4, 300}, {D4, 300}, {C4, 900}};
constexpr TuneNote kArpeggios[] = {{C4, 120}, {E4, 120}, {G4, 120}, {C5, 240}, {F4, 120}, {A4, 120},
                                   {C5, 120}, {F5, 240}, {G4, 120}, {B4, 120}, {D5, 120}, {G5, 240},
                                   {C5, 120}, {E5, 120}, {G5, 120}, {C6, 480}};
constexpr TuneNote kSkipping[] = {{C5, 150}, {R, 50},   {C5, 100}, {D5, 150}, {R, 50},   {E5, 100}, {F5, 150},
                                  {R, 50},   {E5, 100}, {D5, 300}, {R, 100},  {E5, 150}, {R, 50},   {F5, 100},
                                  {G5, 150}, {R, 50},   {A5, 100}, {G5, 300}, {R, 100},  {C5, 500}};
constexpr TuneNote kEcho[] = {{A4, 200},     {R, 100}, {A4 / 2, 200}, {R, 200}, {C5, 200},     {R, 100},
                              {C5 / 2, 200}, {R, 200}, {E5, 200},     {R, 100}, {E5 / 2, 200}, {R, 200},
                              {A5, 400},     {R, 100}, {A5 / 2, 400}, {R, 200}, {A4, 600}};
constexpr TuneNote kTrills[] = {{E5, 60},  {F5, 60}, {E5, 60},  {F5, 60}, {E5, 60},  {F5, 60},
                                {E5, 300}, {R, 100}, {C5, 60},  {D5, 60}, {C5, 60},  {D5, 60},
                                {C5, 60},  {D5, 60}, {C5, 300}, {R, 100}, {G4, 200}, {C5, 600}};
constexpr TuneNote kWindDown[] = {{C6, 100}, {A5, 100}, {G5, 100}, {E5, 100}, {D5, 100},
                                  {C5, 150}, {A4, 150}, {G4, 150}, {E4, 200}, {D4, 200},
                                  {C4, 300}, {R, 200},  {C4, 150}, {G4, 150}, {C5, 600}};

template <std::size_t N>
constexpr Tune TuneOf(const TuneNote (&notes)[N]) {
    return Tune{static_cast<std::int16_t>(N), notes};
}

}  // namespace

void InitTunes() {
    tuneTable = {};
    tuneTable[1] = TuneOf(kScaleUpAndDown);
    tuneTable[2] = TuneOf(kFanfare);
    tuneTable[3] = TuneOf(kGrumble);
    tuneTable[4] = TuneOf(kSlideUp);
    tuneTable[5] = TuneOf(kStepsDown);
    tuneTable[6] = TuneOf(kWobble);
    tuneTable[7] = TuneOf(kBuzz);
    tuneTable[8] = TuneOf(kMarch);
    tuneTable[9] = TuneOf(kLullaby);
    tuneTable[10] = TuneOf(kArpeggios);
    tuneTable[11] = TuneOf(kSkipping);
    tuneTable[12] = TuneOf(kEcho);
    tuneTable[13] = TuneOf(kTrills);
    tuneTable[14] = TuneOf(kWindDown);
}

void PlayTune(const Tune& tune, std::int16_t tempo, std::int16_t octaveShift) {
    // Callers always pass a tempo above 0; anything else plays as written
    // rather than dividing by zero or running backwards.
    if (tempo <= 0) tempo = 10;

    // 2 to the power of the shift's size. From 16 up the 16-bit factor would
    // be 0: shifting down then silences every note (no division by zero) and
    // shifting up gives the 16-bit product 0, a rest, as the wrap would.
    const int shiftSize = std::min(std::abs(static_cast<int>(octaveShift)), 16);
    const std::int32_t factor = std::int32_t{1} << shiftSize;

    if (tune.noteCount <= 0 || tune.notes == nullptr) return;

    for (int n = 0; n < tune.noteCount; ++n) {
        const TuneNote& note = tune.notes[n];
        const std::int16_t frequency = octaveShift < 0 ? static_cast<std::int16_t>(note.frequency / factor)
                                                       : static_cast<std::int16_t>(note.frequency * factor);
        if (frequency == 0) {
            pc::NoSound();
        } else {
            // 18 Hz or less leaves the speaker as it is: silent after the
            // previous note, so such a note is a rest.
            pc::Sound(frequency);
        }
        const auto scaled = static_cast<std::int16_t>(note.duration * 10);
        pc::Delay(scaled / tempo);
        pc::NoSound();
    }
}

}  // namespace drill
