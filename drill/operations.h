// The seven drills of the menu and the operations each one mixes.
#pragma once

#include <string>
#include <vector>

namespace drill {

// "Addition" ... "All Mixed Up" for drills 1..7; empty for any other number.
std::string OperationName(int drill);
// The operations (1 Addition .. 4 Division) whose settings a drill uses.
std::vector<int> OperationsOfDrill(int drill);

}  // namespace drill
