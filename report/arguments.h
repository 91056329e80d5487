// The command line of numbo-report.
#pragma once

#include <string>
#include <vector>

namespace report {

struct Options {
    std::string input;         // empty: "Progress" in the current folder
    std::string html;          // empty: report.html beside the log
    std::string csv;           // empty: no CSV file
    std::string answers;       // empty: "Answers" beside the log, when there is one
    std::string factsCsv;      // empty: no CSV file of the facts
    double fluentSeconds = 3;  // a right first answer within this is fluent
    bool help = false;
    bool version = false;
};

struct ParsedArguments {
    Options options;
    std::string error;  // not empty when the command line is wrong
};

ParsedArguments ParseArguments(const std::vector<std::string>& args);  // without the program name

extern const char* const kUsage;
extern const char* const kVersion;

}  // namespace report
