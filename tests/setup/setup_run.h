// Runs numbo-headless setup in a scratch classroom folder, and builds and
// reads roster files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "profile/student_record.h"

namespace setup_test {

// A pupil with the default profile and the drill's default colours.
profile::StudentRecord Pupil(const std::string& name);
std::string RosterBytes(const std::vector<profile::StudentRecord>& records);
// Whole records of a file's bytes (a shorter tail is dropped).
std::vector<profile::StudentRecord> ParseRoster(const std::string& bytes);
// "S001", "S002", ... : `count` pupils in name order.
std::vector<profile::StudentRecord> NumberedPupils(int count);

class Classroom {
public:
    Classroom();  // a fresh temporary folder holding the help file
    ~Classroom();
    Classroom(const Classroom&) = delete;
    Classroom& operator=(const Classroom&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
    void WriteFile(const std::string& name, const std::string& bytes) const;
    std::string ReadFile(const std::string& name) const;
    bool Exists(const std::string& name) const;
    std::vector<std::string> FileNames() const;  // sorted, without the script and logs

    // The command line that runs `program` with this script file.
    std::string Command(const std::string& program, const std::string& scriptPath) const;
    // Writes the script and runs `numbo-headless program`; the exit code.
    int Run(const std::string& keys, const std::string& program = "setup") const;

    // Screen rows of a snapshot (index 0 is row 1), as UTF-8, and as
    // attribute bytes.
    std::vector<std::string> Rows(const std::string& snapshot) const;
    std::vector<std::vector<int>> Attrs(const std::string& snapshot) const;
    bool HasSnapshot(const std::string& snapshot) const;
    std::string Stderr() const;

private:
    std::filesystem::path dir_;
    std::filesystem::path out_;
};

// `count` characters of a UTF-8 row from column `col` (from 1).
std::string Cells(const std::string& row, int col, int count);

}  // namespace setup_test
