// Fresh folders for tests, under the system's temporary folder, removed with
// everything in them when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class ScratchFolder {
public:
    // "numbo-WHAT-XXXXXX"; throws when no folder can be made.
    explicit ScratchFolder(const std::string& what = "scratch");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Writes a file of the folder (its folders made first), byte for byte.
    void Write(const std::string& name, const std::string& bytes) const;
    // The whole of a file of the folder; throws when it cannot be read.
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// A scratch folder that is the process's current directory for its life, as
// the programs keep their files in theirs.
class CurrentScratchFolder : public ScratchFolder {
public:
    explicit CurrentScratchFolder(const std::string& what = "scratch");
    ~CurrentScratchFolder();

private:
    std::filesystem::path previous_;
};

}  // namespace testsupport
