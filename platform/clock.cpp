/*
 * Passes time questions to the attached host and keeps one process-wide seed for the random
 * numbers.
 */
#include "platform/clock.h"

namespace pc {

namespace {
std::uint32_t seed = 0;
}

TimeOfDay GetTime() { return Host().Now(); }
Date GetDate() { return Host().Today(); }
std::int64_t Milliseconds() { return Host().Milliseconds(); }

void Randomize() {
    const TimeOfDay t = GetTime();
    SetRandSeed(static_cast<std::uint32_t>(((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths));
}

void SetRandSeed(std::uint32_t s) { seed = s; }
std::uint32_t RandSeed() { return seed; }

int Random(int n) {
    if (n <= 0) return 0;
    seed = seed * 134775813u + 1u;
    // The product's high half scales the state to 0..n-1: state 0x80000000 with n = 10 gives 5.
    return static_cast<int>((static_cast<std::uint64_t>(seed) * static_cast<std::uint64_t>(n)) >> 32);
}

}  // namespace pc
