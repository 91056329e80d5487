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

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "numbo-report-XXXXXX").string();
        // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
    }
    ~ScratchDir() {
        // With an error code, remove_all reports file errors there instead of throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& dir() const { return dir_; }
    fs::path operator/(const std::string& name) const { return dir_ / name; }

    void Write(const std::string& name, const std::string& bytes) const {
        fs::create_directories((dir_ / name).parent_path());
        // Binary mode keeps CR LF and bytes above 127 as they are.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + (dir_ / name).string());
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& name) const { return fs::exists(dir_ / name); }

    // Runs a shell command line in the folder.
    RunResult Run(const std::string& command) const {
        const std::string out = (dir_ / ".out").string(), err = (dir_ / ".err").string();
        const std::string line =
            "cd " + Quote(dir_.string()) + " && " + command + " >" + Quote(out) + " 2>" + Quote(err);
        const int status = std::system(line.c_str());
        RunResult r;
        // -1 stands for a shell that could not be started or was ended by a signal; WEXITSTATUS
        // has a meaning only after a normal exit.
        r.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Read(".out");
        r.err = Read(".err");
        // Removed so that a test listing the folder sees only what the program left.
        fs::remove(out);
        fs::remove(err);
        return r;
    }
    // args go to the shell unquoted, so "a b" arrives as two arguments.
    RunResult Report(const std::string& args) const { return Run(Quote(NUMBO_REPORT) + " " + args); }

private:
    fs::path dir_;
};

}  // namespace report_test
