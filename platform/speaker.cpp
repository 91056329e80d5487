#include "platform/speaker.h"

#include "platform/backend.h"
#include "platform/power_on.h"

namespace pc {

namespace {
int tone = 0;
}

void Sound(int hz) {
    // The timer cannot divide its clock for 18 Hz or less: the PC leaves the
    // speaker as it was.
    if (hz <= 18) return;
    tone = hz;
    Host().Tone(hz);
}

void NoSound() {
    tone = 0;
    Host().Tone(0);
}

int CurrentTone() { return tone; }

void Delay(int ms) {
    if (ms > 0) Host().Delay(ms);
}

namespace detail {
void ResetSpeaker() { tone = 0; }
}  // namespace detail

}  // namespace pc
