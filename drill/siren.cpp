#include <cstdlib>

#include "drill/tunes.h"
#include "platform/speaker.h"

namespace drill {

void PlaySiren(std::int16_t rate, std::int16_t pitchSelector) {
    // The rate divides every wait. 0 plays at the normal rate 10; a negative
    // rate plays at its size, so the waits never turn negative.
    const int divisor = rate == 0 ? 10 : std::abs(static_cast<int>(rate));
    if (std::abs(static_cast<int>(pitchSelector)) > 5) pitchSelector = 0;

    const int base = pitchSelector < 0 ? 1000 : (pitchSelector == 0 ? 2000 : 4000);
    const int step = base / 40;
    const int shortWait = 100 / divisor;

    // Rising sweep.
    for (int i = 1; i <= 30; ++i) {
        pc::Sound(base + step * i);
        pc::Delay(shortWait);
        pc::NoSound();
    }
    // Pause.
    pc::Delay(2500 / divisor);
    // Held tone, running straight into the second rise.
    pc::Sound(base + step * 6);
    pc::Delay(800 / divisor);
    for (int i = 1; i <= 12; ++i) {
        pc::Sound(base + step * (i + 6));
        pc::Delay(shortWait);
        pc::NoSound();
    }
    // Falling sweep, slowing down.
    for (int i = 1; i <= 15; ++i) {
        pc::Sound(base + step * (18 - i));
        pc::Delay(shortWait + 2 * i);
        pc::NoSound();
    }
}

}  // namespace drill
