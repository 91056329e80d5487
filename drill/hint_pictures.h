// Counted-dot pictures of the current problem after a mistake.
#pragma once

#include <string>

namespace drill {

// The picture of a problem in words: the groups of dots it shows and their
// count ("6 dots and 5 dots, 11 dots in all").
std::string HintInWords(char sign, int first, int second);

// Draws the picture (and gives it in words to a screen reader) for problem completedCount and sets the hint flag.
void DrawHint();

}  // namespace drill
