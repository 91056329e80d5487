/*
 * Runs the headless program on a classroom folder of its own and reads back what the run leaves. A
 * run writes the key script, clears the old snapshot folder, then starts the program through the
 * shell with its error output sent to a log. The snapshot readers take a text file apart by line
 * position: a header, 25 screen rows, one line passed over, 25 attribute rows. They read the disk
 * afresh on each call, so they show the latest run until the next one clears the folder.
 */
#include "tests/support/classroom.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A failed existence test counts as absent and gives an empty string, but a file that exists and
// cannot be opened still makes Slurp throw.
std::string SlurpOrEmpty(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored) ? Slurp(path) : std::string();
}

std::string Quote(const std::string& text) {
    std::string q = "'";
    // Inside single quotes the shell treats just the quote itself as special, so a quote closes
    // the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line: "a\nb\n" gives two lines, and empty text gives none.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// base_ is read from scratch_, so scratch_ has to stay declared first.
Classroom::Classroom() : scratch_("classroom"), base_(scratch_.path()) {
    dir_ = base_ / "classroom";
    fs::create_directory(dir_);
    CopyHelpFile();
}

Classroom::~Classroom() = default;

void Classroom::WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << bytes;
}

std::string Classroom::ReadFile(const std::string& name) const { return Slurp(dir_ / name); }

bool Classroom::Exists(const std::string& name) const { return fs::exists(dir_ / name); }

std::vector<std::string> Classroom::FileNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void Classroom::CopyHelpFile() const {
    fs::copy_file(fs::path(NUMBO_SOURCE_DIR) / "data" / "numbo.hlp", dir_ / "numbo.hlp",
                  fs::copy_options::overwrite_existing);
}

void Classroom::PrepareRun(const std::string& keys) const {
    {
        std::ofstream out(ScriptPath(), std::ios::binary);
        out << keys;
    }
    std::error_code ignored;
    fs::remove_all(OutDir(), ignored);
}

std::vector<std::string> Classroom::Arguments(const std::string& program) const {
    return {program, "--dir", dir_.string(), "--keys", ScriptPath().string(), "--out", OutDir().string()};
}

int Classroom::Run(const std::string& program, const std::string& keys, const std::vector<std::string>& extra) const {
    PrepareRun(keys);
    std::string command = Quote(NUMBO_HEADLESS);
    for (const auto& arg : Arguments(program)) command += " " + Quote(arg);
    for (const auto& arg : extra) command += " " + Quote(arg);
    command += " 2>" + Quote(StderrPath().string());
    const int status = std::system(command.c_str());
    // -1 also covers a shell that could not be started. A command the shell cannot find comes back
    // as an ordinary exit code, 127.
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::vector<std::string> Classroom::Rows(const std::string& snapshot) const {
    const auto lines = Lines(Slurp(OutDir() / (snapshot + ".txt")));
    return {lines.begin() + 1, lines.begin() + 26};
}

std::vector<std::string> Classroom::AttrRows(const std::string& snapshot) const {
    const auto lines = Lines(Slurp(OutDir() / (snapshot + ".txt")));
    return {lines.begin() + 27, lines.begin() + 52};
}

std::vector<std::vector<int>> Classroom::Attrs(const std::string& snapshot) const {
    std::vector<std::vector<int>> rows;
    for (const std::string& hex : AttrRows(snapshot)) {
        std::vector<int> row;
        // Two digits make one cell: "1E07" gives 0x1E and 0x07. The bound leaves out a lone last
        // digit.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) row.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
        rows.push_back(row);
    }
    return rows;
}

std::string Classroom::Header(const std::string& snapshot) const {
    return Lines(Slurp(OutDir() / (snapshot + ".txt"))).at(0);
}

bool Classroom::HasSnapshot(const std::string& snapshot) const { return fs::exists(OutDir() / (snapshot + ".txt")); }

std::string Classroom::Snapshot(const std::string& snapshot) const {
    return SlurpOrEmpty(OutDir() / (snapshot + ".txt"));
}

std::string Classroom::ReadOutput(const std::string& name) const { return Slurp(OutDir() / name); }

std::string Classroom::Stderr() const { return SlurpOrEmpty(StderrPath()); }

std::string Cells(const std::string& row, int col, int count) {
    // Step over UTF-8 characters: every byte that is not a continuation byte starts one.
    std::size_t start = row.size();
    int seen = 0;
    std::size_t i = 0;
    for (; i < row.size(); ++i) {
        if ((static_cast<unsigned char>(row[i]) & 0xC0) == 0x80) continue;
        // For "a─b", column 2, count 1, start becomes 1 and the loop stops at byte 4, so the three
        // bytes of the line character come back. A column past the end leaves start at the row's
        // size.
        if (seen == col - 1) start = i;
        if (seen == col - 1 + count) break;
        ++seen;
    }
    return start >= row.size() ? std::string() : row.substr(start, i - start);
}

}  // namespace testsupport
