/*
 * Generates the speaker's samples from a phase kept between calls, so successive buffers join
 * without a jump.
 */
#include "platform/sdl/square_wave.h"

namespace pc::sdl {

void FillSquareWave(SquareWave& wave, int hz, int sampleRate, std::int16_t amplitude, std::int16_t* out, int count) {
    if (hz <= 0 || sampleRate <= 0) {
        for (int i = 0; i < count; ++i) out[i] = 0;
        return;
    }
    // Periods per sample: 1000 Hz at 48000 gives 1/48, about 24 samples high, then 24 low.
    const double step = static_cast<double>(hz) / sampleRate;
    double phase = wave.phase;
    for (int i = 0; i < count; ++i) {
        out[i] = phase < 0.5 ? amplitude : static_cast<std::int16_t>(-amplitude);
        phase += step;
        if (phase >= 1.0) phase -= static_cast<long>(phase);
    }
    wave.phase = phase;
}

}  // namespace pc::sdl
