// One drill on the graphics screen: answers against the timer bar.
#pragma once

#include <cstdint>
#include <string>

namespace drill {

void RunDrill();
void WaitForAnswerKey(std::uint8_t& key, std::int16_t& digit, bool& timedOut);
void AcceptAnswer();
// `verdict`: what a screen reader is told ("Wrong", "Time is up").
void RejectAnswer(const char* verdict);

// A problem as a screen reader says it: "4 plus 7", "12 divided by 3".
std::string SpokenProblem(std::int16_t first, char sign, std::int16_t second);
// Where the drill stands as the problem after `done` comes up: "Problem 3 of
// 10, 2 done".
std::string ProgressInWords(std::int16_t done, std::int16_t total);

}  // namespace drill
