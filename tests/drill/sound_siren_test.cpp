/*
 * Plays the siren on a simulated machine and checks the speaker log, where an event is a time in
 * ms and a frequency, 0 for a stop. One helper plays and returns the log; the tests compare it
 * with a hand-built one, with the log of another rate, or event by event.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drill/tunes.h"
#include "engine_support.h"
#include "platform/speaker.h"

namespace {

using namespace enginetest;

// A new Machine for each call starts the clock and the log at zero, so two logs compare event for
// event. The elapsed time has to be read before the machine goes out of scope.
std::vector<SoundEvent> PlayAndLog(std::int16_t rate, std::int16_t pitch, long long* elapsed = nullptr) {
    Machine machine;
    drill::PlaySiren(rate, pitch);
    EXPECT_EQ(pc::CurrentTone(), 0);
    if (elapsed) *elapsed = machine.backend->ElapsedMs();
    return SoundEvents(*machine.backend);
}

TEST(Siren, AsTheCompletionScreenPlaysIt) {
    long long elapsed = 0;
    const auto log = PlayAndLog(10, 0, &elapsed);
    EXPECT_EQ(elapsed, 1140);

    std::vector<SoundEvent> expected;
    long long t = 0;
    // Rising sweep 2050 .. 3500 Hz, 10 ms each.
    for (int hz = 2050; hz <= 3500; hz += 50) {
        expected.push_back({t, hz});
        t += 10;
        expected.push_back({t, 0});
    }
    ASSERT_EQ(t, 300);
    t += 250;  // pause
    // Held tone 2300 Hz for 80 ms, not stopped before the second rise.
    expected.push_back({t, 2300});
    t += 80;
    for (int hz = 2350; hz <= 2900; hz += 50) {
        expected.push_back({t, hz});
        t += 10;
        expected.push_back({t, 0});
    }
    ASSERT_EQ(t, 750);
    // Falling sweep 2850 .. 2150 Hz, 12 .. 40 ms.
    for (int i = 1; i <= 15; ++i) {
        expected.push_back({t, 2900 - 50 * i});
        t += 10 + 2 * i;
        expected.push_back({t, 0});
    }
    ASSERT_EQ(t, 1140);
    EXPECT_EQ(log, expected);
}

TEST(Siren, RateZeroPlaysLikeRateTen) { EXPECT_EQ(PlayAndLog(0, 0), PlayAndLog(10, 0)); }

// With base 2000 a step is 2000 div 40 = 50, so the first tone is 2050 and the held one 2000 + 6 x
// 50 = 2300. Selectors -1 and -5 halve the base, 1 and 5 double it, the others tried leave it.
TEST(Siren, PitchSelectorPicksTheBase) {
    const struct {
        int pitch;
        int firstTone;  // base + base div 40
        int heldTone;   // base + 6 x step
    } cases[] = {
        {0, 2050, 2300},  {6, 2050, 2300}, {-6, 2050, 2300}, {-1, 1025, 1150},
        {-5, 1025, 1150}, {1, 4100, 4600}, {5, 4100, 4600},  {-32768, 2050, 2300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pitch);
        const auto log = PlayAndLog(10, static_cast<std::int16_t>(c.pitch));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front().hz, c.firstTone);
        // The held tone is the first tone started at 550 ms.
        bool found = false;
        for (const auto& e : log) {
            if (e.time == 550 && e.hz > 0) {
                EXPECT_EQ(e.hz, c.heldTone);
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST(Siren, RateTwentyHalvesTheWaitsButNotTheSlowing) {
    long long elapsed = 0;
    const auto log = PlayAndLog(20, 0, &elapsed);
    // 30 x 5 + 125 + 40 + 12 x 5 + sum(5 + 2i, i = 1..15).
    EXPECT_EQ(elapsed, 150 + 125 + 40 + 60 + 315);
    EXPECT_EQ(log[1], (SoundEvent{5, 0}));
    // The 30 rising steps log two events each, 0 to 59, so index 60 is the held tone, at 150 + 125
    // ms.
    EXPECT_EQ(log[60], (SoundEvent{275, 2300}));
    EXPECT_EQ(log.back(), (SoundEvent{690, 0}));
}

TEST(Siren, NegativeRatePlaysAtItsSize) {
    EXPECT_EQ(PlayAndLog(-20, 0), PlayAndLog(20, 0));
    long long elapsed = 0;
    // -32768 has no positive twin in 16 bits. The slowing left is 2 x (1 + ... + 15) = 240 ms.
    PlayAndLog(-32768, 0, &elapsed);
    EXPECT_EQ(elapsed, 240);  // the short wait rounds to 0; only the slowing remains
}

}  // namespace
