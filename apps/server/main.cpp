// numbo-server: the classroom server for the browser pages.
#include <string>
#include <vector>

#include "server/program.h"

int main(int argc, char** argv) { return server::RunServerProgram(std::vector<std::string>(argv + 1, argv + argc)); }
