/*
 * Turns student records into roster bytes and back, and runs the headless program as a child
 * process against a temporary folder. The constructor makes that folder first, because the
 * snapshot folder, key script and error log take their names from its unique name. A test then
 * puts files in place, calls Run with its keys, and reads the exit code, the files and the
 * snapshots. Each Run removes the earlier snapshots, so the readers see the last run alone.
 */
#include "tests/setup/setup_run.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "profile/drill_colours.h"

namespace setup_test {

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

profile::StudentRecord Pupil(const std::string& name) {
    return {name, profile::DefaultProfile(), profile::kDrillDefaultColours};
}

std::string RosterBytes(const std::vector<profile::StudentRecord>& records) {
    std::string bytes;
    for (const auto& r : records) {
        const auto b = profile::EncodeRecord(r);
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    return bytes;
}

std::vector<profile::StudentRecord> ParseRoster(const std::string& bytes) {
    std::vector<profile::StudentRecord> records;
    // Adding to the offset, rather than subtracting from the size, keeps the unsigned test right
    // for input shorter than one record, where a subtraction would wrap round.
    for (std::size_t at = 0; at + profile::kRecordSize <= bytes.size(); at += profile::kRecordSize) {
        profile::RecordBytes b{};
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), profile::kRecordSize, b.begin());
        records.push_back(profile::DecodeRecord(b));
    }
    return records;
}

std::vector<profile::StudentRecord> NumberedPupils(int count) {
    std::vector<profile::StudentRecord> records;
    for (int i = 1; i <= count; ++i) {
        char name[16];
        // Zero padding makes text order the same as number order, S009 before S010, up to S999.
        std::snprintf(name, sizeof name, "S%03d", i);
        records.push_back(Pupil(name));
        // Each pupil's own Addition total, so records cannot be mistaken for each other.
        records.back().profile[0].total = static_cast<std::int16_t>(i);
    }
    return records;
}

Classroom::Classroom() {
    std::string pattern = (fs::temp_directory_path() / "numbo-setup-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so it needs a writable string, and
    // pattern holds the real path from here on.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    out_ = fs::path(pattern + ".out");
    fs::copy_file(fs::path(NUMBO_SOURCE_DIR) / "data" / "numbo.hlp", dir_ / "numbo.hlp");
}

Classroom::~Classroom() {
    // The error_code overloads keep a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    fs::remove_all(out_, ignored);
    fs::remove(dir_.string() + ".keys", ignored);
    fs::remove(dir_.string() + ".err", ignored);
}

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

std::string Classroom::Command(const std::string& program, const std::string& scriptPath) const {
    return Quote(NUMBO_HEADLESS) + " " + program + " --dir " + Quote(dir_.string()) + " --keys " + Quote(scriptPath) +
           " --out " + Quote(out_.string());
}

int Classroom::Run(const std::string& keys, const std::string& program) const {
    // The script and the log live beside the folder, so they never show up
    // among the program's files.
    const std::string script = dir_.string() + ".keys";
    {
        // The inner block closes the stream, so the script is written out before the child opens
        // it.
        std::ofstream out(script, std::ios::binary);
        out << keys;
    }
    std::error_code ignored;
    fs::remove_all(out_, ignored);
    const std::string command = Command(program, script) + " 2>" + Quote(dir_.string() + ".err");
    const int status = std::system(command.c_str());
    // system() gives a wait status, not an exit code; -1 stands for a command that could not be
    // started or did not exit normally.
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool Classroom::HasSnapshot(const std::string& snapshot) const { return fs::exists(out_ / (snapshot + ".txt")); }

std::vector<std::string> Classroom::Rows(const std::string& snapshot) const {
    const auto lines = Lines(Slurp(out_ / (snapshot + ".txt")));
    return {lines.begin() + 1, lines.begin() + 26};
}

std::vector<std::vector<int>> Classroom::Attrs(const std::string& snapshot) const {
    const auto lines = Lines(Slurp(out_ / (snapshot + ".txt")));
    std::vector<std::vector<int>> rows;
    for (int r = 27; r < 52; ++r) {
        std::vector<int> row;
        // Two hex digits make one cell: 1E07 gives 30 and 7.
        for (std::size_t i = 0; i + 1 < lines[r].size(); i += 2) row.push_back(std::stoi(lines[r].substr(i, 2), nullptr, 16));
        rows.push_back(row);
    }
    return rows;
}

std::string Classroom::Stderr() const {
    std::ifstream in(dir_.string() + ".err", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx). In a row of a, a two-byte
// character and b, column 2 with count 1 starts at byte 1 and stops at byte 3, giving both bytes
// of the middle character.
std::string Cells(const std::string& row, int col, int count) {
    std::size_t start = row.size();
    int seen = 0;
    std::size_t i = 0;
    for (; i < row.size(); ++i) {
        if ((static_cast<unsigned char>(row[i]) & 0xC0) == 0x80) continue;
        if (seen == col - 1) start = i;
        if (seen == col - 1 + count) break;
        ++seen;
    }
    return start >= row.size() ? std::string() : row.substr(start, i - start);
}

}  // namespace setup_test
