// The files numbo-report writes: the page and the CSV file, each replaced
// whole, so a report open in a browser or a spreadsheet is never seen half
// written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "folder/descriptor.h"
#include "folder/write.h"

namespace report {

// A file of a path from the command line (relative ones from the current
// directory), written piece by piece to "PATH.new" beside it and moved over
// it, flushed, by Commit. Without a Commit the file stays as it was. Throws
// std::runtime_error with a message fit for the user ("cannot write 'PATH':
// ...").
class OutputFile {
public:
    explicit OutputFile(std::string path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(std::string_view bytes);
    void Commit();

private:
    [[noreturn]] void Fail(const folder::Result& failed) const;

    std::string path_;
    std::string name_;  // the file's name in its folder
    folder::Descriptor folder_;
    std::optional<folder::Replacement> file_;
};

// The whole file at once.
void ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace report
