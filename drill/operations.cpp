/*
 * Maps a drill number to its name and operations and limits sound settings to 0..3; it keeps no
 * state, and drill numbers outside 1..7 give empty results.
 */
#include "drill/operations.h"

#include <array>

namespace drill {

namespace {

constexpr std::array<const char*, 7> kNames = {
    "Addition", "Subtraction", "Multiplication", "Division", "Add/Sub Mixed", "Mult/Div Mixed", "All Mixed Up",
};

}  // namespace

std::string OperationName(int drill) {
    if (drill < 1 || drill > 7) return {};
    // Drills count from 1, the array from 0: drill 7 reads kNames[6].
    return kNames[drill - 1];
}

std::vector<int> OperationsOfDrill(int drill) {
    switch (drill) {
        case 1:
        case 2:
        case 3:
        case 4: return {drill};
        case 5: return {1, 2};
        case 6: return {3, 4};
        case 7: return {1, 2, 3, 4};
        default: return {};
    }
}

std::int16_t SoundLevelOf(std::int16_t sound) {
    if (sound < 0) return 0;
    if (sound > 3) return 3;
    return sound;
}

}  // namespace drill
