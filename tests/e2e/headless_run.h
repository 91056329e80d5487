// Runs numbo-headless in a scratch classroom folder and reads what it left.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

class Classroom {
public:
    Classroom();  // a fresh temporary folder holding the help file
    ~Classroom();
    Classroom(const Classroom&) = delete;
    Classroom& operator=(const Classroom&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path out() const { return dir_ / "out"; }

    void WriteFile(const std::string& name, const std::string& bytes) const;
    std::string ReadFile(const std::string& name) const;
    bool Exists(const std::string& name) const;

    // Runs `numbo-headless program` with the key script and extra arguments
    // (--dir and --out are added); returns the exit code.
    int Run(const std::string& program, const std::string& keys, const std::vector<std::string>& extra = {}) const;

    // A text snapshot's screen rows (1..25, index 0 is row 1) and attribute rows.
    std::vector<std::string> Rows(const std::string& snapshot) const;
    std::vector<std::string> AttrRows(const std::string& snapshot) const;
    std::string Header(const std::string& snapshot) const;
    std::string Stderr() const;

private:
    std::filesystem::path dir_;
};

// The UTF-8 characters of a row from column `col` (1-based), `count` columns.
std::string Cells(const std::string& row, int col, int count);

}  // namespace e2e
