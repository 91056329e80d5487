// The speaker's square wave, generated sample by sample in the audio callback.
#pragma once

#include <cstdint>

namespace pc::sdl {

struct SquareWave {
    double phase = 0.0;  // 0..1, position within the current period
};

// Fills `count` mono samples at `sampleRate` with a square wave of `hz`
// (silence when hz <= 0) at amplitude `amplitude`, continuing from the wave's
// phase so that a change of pitch does not click.
void FillSquareWave(SquareWave& wave, int hz, int sampleRate, std::int16_t amplitude, std::int16_t* out, int count);

}  // namespace pc::sdl
