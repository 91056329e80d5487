// The board of problem cards and the large current problem.
#pragma once

#include <cstdint>

namespace drill {

void DrawCard(std::int16_t index, int foreground, int background, bool showAnswer);
void DrawCurrentProblem(std::int16_t index, int foreground, int background);
// Clears the hint area and repairs the cards it covered; clears the hint flag.
void ClearHint();

}  // namespace drill
