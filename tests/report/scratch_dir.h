// A scratch folder and a way to run programs in it, for the tests that run
// numbo-report and numbo-headless as a teacher would.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/support/scratch_folder.h"

namespace report_test {

namespace fs = std::filesystem;

inline std::string Quote(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        // A single quote cannot stand inside shell single quotes, so it closes them, adds an
        // escaped quote and opens them again: it's becomes 'it'\''s'.
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

class ScratchDir : public testsupport::ScratchFolder {
public:
    ScratchDir() : ScratchFolder("report") {}

    const fs::path& dir() const { return path(); }

    // Runs a shell command line in the folder.
    RunResult Run(const std::string& command) const {
        const std::string out = (path() / ".out").string(), err = (path() / ".err").string();
        const std::string line = "cd " + Quote(path().string()) + " && " + command + " >" + Quote(out) + " 2>" +
                                 Quote(err);
        const int status = std::system(line.c_str());
        RunResult r;
        r.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Read(".out");
        r.err = Read(".err");
        fs::remove(out);
        fs::remove(err);
        return r;
    }
    RunResult Report(const std::string& args) const { return Run(Quote(NUMBO_REPORT) + " " + args); }
};

}  // namespace report_test
