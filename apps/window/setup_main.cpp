// numbo-setup in a window.
#include "platform/sdl/sdl_backend.h"
#include "setup/program.h"

int main() { return pc::sdl::RunInWindow("Numbo Setup", setup::Program); }
