// numbo-setup: the whole program, run on whatever backend is attached.
#pragma once

namespace setup {

// Runs the program; returns for exit code 0, or ends with pc::ProgramExit.
void Program();

}  // namespace setup
