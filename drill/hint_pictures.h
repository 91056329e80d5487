// Counted-dot pictures of the current problem after a mistake.
#pragma once

namespace drill {

// Draws the picture for problem completedCount and sets the hint flag.
void DrawHint();

}  // namespace drill
