// Opening the graphics screen for one drill.
#pragma once

namespace drill {

// Registers the built-in driver and opens the 640 x 480 screen filled with
// the background of element 0. Ends the program with exit code 10 when the
// driver cannot be registered and 1 when graphics cannot be initialised.
void StartGraphics();

}  // namespace drill
