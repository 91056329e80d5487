#include "setup/durable_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/runtime.h"

namespace setup {

namespace {

std::string TempNameFor(std::string_view target) { return std::string(target) + ".new"; }

int FileError(int err) {
    switch (err) {
        case ENOENT: return pc::kFileNotFound;
        case ENOTDIR: return pc::kPathNotFound;
        default: return pc::kAccessDenied;
    }
}

// Moves the finished temporary file over the target in one step.
void MoveIntoPlace(const std::string& temp, std::string_view target) {
    const std::string from = pc::files::Resolve(temp);
    const std::string to = pc::files::Resolve(target);
    if (const int err = pc::files::MoveOver(from, to); err != 0) {
        std::remove(from.c_str());
        pc::RuntimeError(FileError(err), "renaming " + from + " to " + to);
    }
}

// Runs `write` on the temporary file; if it ends the program, the half-written
// temporary file goes too. An entry of that name that is not a plain file (a
// folder or a pipe, which the write refused) belongs to somebody else and stays.
template <typename Write>
void WriteTemp(const std::string& temp, Write write) {
    try {
        write();
    } catch (const pc::ProgramExit&) {
        const std::string path = pc::files::Resolve(temp);
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
        throw;
    }
}

}  // namespace

void ReplaceWithRecords(std::string_view name, const std::vector<profile::RecordBytes>& records) {
    const std::string temp = TempNameFor(name);
    WriteTemp(temp, [&] {
        pc::files::RecordFile file(profile::kRecordSize);
        file.Create(temp);
        for (const profile::RecordBytes& record : records) file.Write(record.data());
        file.Flush();
        file.Close();
    });
    MoveIntoPlace(temp, name);
}

void ReplaceWithCopy(std::string_view from, std::string_view to) {
    const std::string source = pc::files::Resolve(from);
    std::string content;
    {
        std::FILE* in = std::fopen(source.c_str(), "rb");
        if (in == nullptr) pc::RuntimeError(FileError(errno), "opening " + source + " for copying");
        char block[4096];
        std::size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, in)) > 0) content.append(block, got);
        const bool failed = std::ferror(in) != 0;
        std::fclose(in);
        if (failed) pc::RuntimeError(pc::kDiskReadError, "reading " + source);
    }
    const std::string temp = TempNameFor(to);
    WriteTemp(temp, [&] {
        // The whole copy is one record of the file's own size.
        pc::files::RecordFile copy(std::max<std::size_t>(content.size(), 1));
        copy.Create(temp);
        if (!content.empty()) copy.Write(content.data());
        copy.Flush();
        copy.Close();
    });
    MoveIntoPlace(temp, to);
}

}  // namespace setup
