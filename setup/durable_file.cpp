#include "setup/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/runtime.h"

namespace setup {

namespace {

std::string TempNameFor(std::string_view target) { return std::string(target) + ".new"; }

// Makes the rename itself durable; a folder that cannot be synced still
// holds a whole file under the name, so a failure here is not an error.
void SyncFolder() {
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

int RenameError(int err) {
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
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        const int err = errno;
        std::remove(from.c_str());
        pc::RuntimeError(RenameError(err), "renaming " + from + " to " + to);
    }
    SyncFolder();
}

// Runs `write` on the temporary file; if it ends the program, the half-written
// temporary file goes too.
template <typename Write>
void WriteTemp(const std::string& temp, Write write) {
    try {
        write();
    } catch (const pc::ProgramExit&) {
        std::remove(pc::files::Resolve(temp).c_str());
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
    const std::string temp = TempNameFor(to);
    WriteTemp(temp, [&] {
        pc::files::RecordFile source(1);
        const int error = source.TryOpenRead(from);
        if (error != 0) pc::RuntimeError(error, "opening " + std::string(from) + " for copying");
        pc::files::RecordFile copy(1);
        copy.Create(temp);
        std::uint8_t byte = 0;
        while (!source.Eof()) {
            source.Read(&byte);
            copy.Write(&byte);
        }
        source.Close();
        copy.Flush();
        copy.Close();
    });
    MoveIntoPlace(temp, to);
}

}  // namespace setup
