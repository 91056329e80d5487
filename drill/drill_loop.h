// One drill on the graphics screen: answers against the timer bar.
#pragma once

#include <cstdint>

namespace drill {

void RunDrill();
void WaitForAnswerKey(std::uint8_t& key, std::int16_t& digit, bool& timedOut);
void AcceptAnswer();
void RejectAnswer();

}  // namespace drill
