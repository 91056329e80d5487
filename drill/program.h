// numbo-drill: the whole program, run on whatever backend is attached.
#pragma once

namespace drill {

// Runs the program; returns for exit code 0, or ends with pc::ProgramExit.
void Program();

}  // namespace drill
