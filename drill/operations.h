// The seven drills of the menu and the operations each one mixes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drill {

// "Addition" ... "All Mixed Up" for drills 1..7; empty for any other number.
std::string OperationName(int drill);
// The operations (1 Addition .. 4 Division) whose settings a drill uses.
std::vector<int> OperationsOfDrill(int drill);

// A `sound` setting as the drill acts on it: 0 Silent .. 3 Annoy; values from
// a foreign file below 0 count as Silent and above 3 as Annoy.
std::int16_t SoundLevelOf(std::int16_t sound);

}  // namespace drill
