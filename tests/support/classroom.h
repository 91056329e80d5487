// A scratch classroom folder for runs of numbo-headless, and readers of what
// a run left behind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace testsupport {

class Classroom {
public:
    Classroom();  // a fresh temporary folder holding the shipped help file
    ~Classroom();
    Classroom(const Classroom&) = delete;
    Classroom& operator=(const Classroom&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
    void WriteFile(const std::string& name, const std::string& bytes) const;
    std::string ReadFile(const std::string& name) const;  // throws when it cannot be read
    bool Exists(const std::string& name) const;
    std::vector<std::string> FileNames() const;  // sorted
    void CopyHelpFile() const;                   // the shipped help file, over any other

    // The key script, the snapshot folder (--out) and the error log of a run
    // live beside the folder, so they never show up among the program's files.
    std::filesystem::path ScriptPath() const { return base_ / "keys.script"; }
    std::filesystem::path OutDir() const { return base_ / "out"; }
    std::filesystem::path StderrPath() const { return base_ / "stderr.log"; }
    // Writes the key script and clears the snapshots of an earlier run.
    void PrepareRun(const std::string& keys) const;
    // numbo-headless's arguments for a run of `program` in the folder.
    std::vector<std::string> Arguments(const std::string& program) const;
    // Runs `numbo-headless program` with the key script and extra arguments;
    // the exit code, or -1 when it did not exit.
    int Run(const std::string& program, const std::string& keys, const std::vector<std::string>& extra = {}) const;

    // A text snapshot of the last run: its screen rows (index 0 is row 1) as
    // UTF-8, its attribute rows as hex text and as bytes, its header line.
    std::vector<std::string> Rows(const std::string& snapshot) const;
    std::vector<std::string> AttrRows(const std::string& snapshot) const;
    std::vector<std::vector<int>> Attrs(const std::string& snapshot) const;
    std::string Header(const std::string& snapshot) const;
    bool HasSnapshot(const std::string& snapshot) const;
    std::string Snapshot(const std::string& snapshot) const;  // the whole text, empty when there is none
    std::string ReadOutput(const std::string& name) const;    // any file of the snapshot folder
    std::string Stderr() const;                               // empty when there is none

private:
    ScratchFolder scratch_;
    std::filesystem::path base_;
    std::filesystem::path dir_;
};

// `count` characters of a UTF-8 row from column `col` (from 1).
std::string Cells(const std::string& row, int col, int count);

}  // namespace testsupport
