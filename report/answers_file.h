// The Answers file of a report: found beside the log, or named on the
// command line, and read a block at a time into a FactCounter.
#pragma once

#include <string>

#include "report/fact_table.h"

namespace report {

// "Answers" in the log's folder, whatever the letter case of its name.
std::string AnswersBeside(const std::string& logPath);

// True when `path` names an existing entry (of any kind).
bool AnswersExist(const std::string& path);

// Reads the whole file into `counter` and gives its figures. Throws
// std::runtime_error ("cannot read 'PATH': ...") when it cannot be read.
FactData ReadAnswersFile(const std::string& path, FactCounter& counter);

}  // namespace report
