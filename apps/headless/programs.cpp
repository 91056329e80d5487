/*
 * Matches the name exactly, case included, and hands back the program's entry function without
 * running it.
 */
#include "apps/headless/programs.h"

#include "drill/program.h"
#include "setup/program.h"

namespace headless {

std::function<void()> FindProgram(std::string_view name) {
    if (name == "drill") return drill::Program;
    if (name == "setup") return setup::Program;
    return {};
}

}  // namespace headless
