// Clock, calendar and random numbers.
#pragma once

#include <cstdint>

#include "platform/backend.h"

namespace pc {

TimeOfDay GetTime();
Date GetDate();
// Milliseconds of the host's steady clock (virtual time in the runner).
std::int64_t Milliseconds();

// Our own generator, so a given seed gives the same numbers on every build:
// a 32-bit linear congruential generator (seed * 134775813 + 1 mod 2^32).
// Random(n) is uniform over 0..n-1 (0 when n <= 0).
void Randomize();  // seeds from the time of day
void SetRandSeed(std::uint32_t seed);
std::uint32_t RandSeed();
int Random(int n);

}  // namespace pc
