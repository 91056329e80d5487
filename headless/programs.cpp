/*
 * Maps a program's name to its entry function; an unknown name gives an empty function, so test
 * before calling.
 */
#include "headless/programs.h"

#include "drill/program.h"
#ifdef NUMBO_HAVE_SETUP
#include "setup/program.h"
#endif

namespace headless {

std::function<void()> FindProgram(std::string_view name) {
    if (name == "drill") return drill::Program;
#ifdef NUMBO_HAVE_SETUP
    if (name == "setup") return setup::Program;
#endif
    return {};
}

}  // namespace headless
