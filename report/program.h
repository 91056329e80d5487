// numbo-report from command line to files: reads the log, writes the report
// page and, when asked, the CSV file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace report {

// `args` without the program name. Returns the exit status: 0 done, 1 a file
// could not be read or written, 2 a wrong command line.
int RunReport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace report
