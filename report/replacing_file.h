// A file written piece by piece under a temporary name beside its final one
// and renamed over it at the end, so a reader never sees it half written and
// a file too large to hold in memory can still be replaced whole.
#pragma once

#include <string>
#include <string_view>

namespace report {

class ReplacingFile {
public:
    // Creates the temporary file. Throws std::runtime_error with a message
    // fit for the user ("cannot write 'PATH': ...").
    explicit ReplacingFile(std::string path);
    // Removes the temporary file unless Commit was done.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    void Write(std::string_view bytes);  // throws std::runtime_error
    void Commit();                        // renames it over the final name; throws std::runtime_error

private:
    [[noreturn]] void Fail(int error);

    std::string path_;
    std::string temp_;
    int fd_ = -1;
};

}  // namespace report
