// numbo-server from command line to exit status.
#pragma once

#include <string>
#include <vector>

namespace server {

// `args` without the program name. Exit status: 0 done, 1 a failure (folder,
// files, address), 2 a wrong command line.
int RunServerProgram(const std::vector<std::string>& args);

}  // namespace server
