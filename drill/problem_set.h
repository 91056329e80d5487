// The problems of one drill and the drill engine's flags.
#pragma once

#include <array>
#include <cstdint>

namespace drill {

constexpr int kProblemCapacity = 100;

struct ProblemSet {
    std::array<std::int16_t, kProblemCapacity> firstOperand;
    std::array<std::int16_t, kProblemCapacity> secondOperand;
    std::array<std::int16_t, kProblemCapacity> answer;
    std::array<char, kProblemCapacity> sign;  // '+', '-', 'x', '/'
};

extern ProblemSet problemSet;
extern bool escFlag;   // the pupil typed Esc; the drill ends
extern bool hintFlag;  // a hint picture is on the screen

// Engine start-up: empties the pupil name, clears both flags, working
// profile := DefaultProfile.
void ResetDrillEngine();
// Fills entries 0 .. drillTotal-1 for operationNumber from the working profile.
void GenerateProblemSet();

}  // namespace drill
