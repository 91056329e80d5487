// numbo-drill in a window.
#include "drill/program.h"
#include "platform/sdl/sdl_backend.h"

int main() { return pc::sdl::RunInWindow("Numbo Drill", drill::Program); }
