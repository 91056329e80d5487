/*
 * Holds the two tables, indexed by DrillElement, that give the colour words of a pupil's record
 * their labels and their default attributes.
 */
#include "profile/drill_colours.h"

namespace profile {

const std::array<const char*, 16> kDrillElementNames = {
    "Problem Screen Bkgnd", "Announcement Frame  ", "Announcement Text   ", "Problem Timer Bar   ",
    "Completed Problems  ", "Current Problem     ", "Problems Left to Do ", "Banner/Header       ",
    "Problem Clue Window ", "Menu Choices        ", "Help Window Frame   ", "Help Window Text    ",
    "Function Bar        ", "Edit Field (Signon) ", "Error/Warning Frame ", "Error Warning Text  ",
};

// Entry i belongs to kDrillElementNames[i], so both tables must change together; NewPupilTemplate
// copies these words into its built-in default record.
const std::array<std::uint16_t, 16> kDrillDefaultColours = {
    0x40, 0x5B, 0x35, 0x2C, 0x06, 0x26, 0x02, 0x02, 0x5B, 0x02, 0x6A, 0x06, 0x71, 0x03, 0xCE, 0x0C,
};

}  // namespace profile
