/*
 * Gives a test a temporary folder to run the headless program in and reads back the files it
 * leaves. Run writes the key script, empties the output folder, starts the program through the
 * shell and returns its exit code; the snapshot readers then pick their part of a text file in
 * that folder. Snapshots therefore last only until the next run, and must be read before it.
 */
#include "headless_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
    // Binary mode keeps CR LF as written, so line ends can be tested.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Quote(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        // A quote cannot be escaped inside single quotes, so it closes them, adds an escaped quote
        // and opens them again: it's becomes 'it'\''s'.
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

Classroom::Classroom() {
    std::string pattern = (fs::temp_directory_path() / "numbo-e2e-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    fs::copy_file(fs::path(NUMBO_SOURCE_DIR) / "data" / "numbo.hlp", dir_ / "numbo.hlp");
}

Classroom::~Classroom() {
    std::error_code ignored;
    // A test may have made the folder read-only, which would stop the removal. Errors go to a code
    // because a destructor must not throw.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
}

void Classroom::WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << bytes;
}

std::string Classroom::ReadFile(const std::string& name) const { return Slurp(dir_ / name); }

bool Classroom::Exists(const std::string& name) const { return fs::exists(dir_ / name); }

int Classroom::Run(const std::string& program, const std::string& keys, const std::vector<std::string>& extra) const {
    const fs::path script = dir_ / "keys.txt.script";
    {
        // The block closes the stream, so the script is fully on disk before the program starts.
        std::ofstream out(script, std::ios::binary);
        out << keys;
    }
    fs::remove_all(out());
    std::string command = Quote(NUMBO_HEADLESS) + " " + program + " --dir " + Quote(dir_.string()) + " --keys " +
                          Quote(script.string()) + " --out " + Quote(out().string());
    for (const auto& arg : extra) command += " " + Quote(arg);
    command += " 2>" + Quote((dir_ / "stderr.log").string());
    const int status = std::system(command.c_str());
    fs::remove(script);
    // system returns a wait status, not the exit code; -1 stands for a run that did not exit
    // normally.
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::vector<std::string> Classroom::Rows(const std::string& snapshot) const {
    const auto lines = Lines(Slurp(out() / (snapshot + ".txt")));
    return {lines.begin() + 1, lines.begin() + 26};
}

std::vector<std::string> Classroom::AttrRows(const std::string& snapshot) const {
    const auto lines = Lines(Slurp(out() / (snapshot + ".txt")));
    return {lines.begin() + 27, lines.begin() + 52};
}

std::string Classroom::Header(const std::string& snapshot) const {
    return Lines(Slurp(out() / (snapshot + ".txt"))).at(0);
}

std::string Classroom::Stderr() const { return Slurp(dir_ / "stderr.log"); }

std::string Cells(const std::string& row, int col, int count) {
    // Step over UTF-8 characters: every byte that is not a continuation byte starts one.
    std::size_t start = 0;
    int seen = 0;
    std::size_t i = 0;
    for (; i < row.size(); ++i) {
        // For a row "│AB", column 2, count 1: the bar takes three bytes but counts once, so start
        // becomes 3, the loop stops at byte 4 and the result is "A".
        if ((static_cast<unsigned char>(row[i]) & 0xC0) == 0x80) continue;
        if (seen == col - 1) start = i;
        if (seen == col - 1 + count) break;
        ++seen;
    }
    return row.substr(start, i - start);
}

}  // namespace e2e
