#include "setup/durable_file.h"

#include <algorithm>
#include <string>

#include "platform/files.h"
#include "platform/runtime.h"

namespace setup {

namespace {

std::string TempNameFor(std::string_view target) { return std::string(target) + ".new"; }

// Moves the finished temporary file over the target in one step.
void MoveIntoPlace(const std::string& temp, std::string_view target) {
    const std::string from = pc::files::Resolve(temp);
    const std::string to = pc::files::Resolve(target);
    if (const int err = pc::files::MoveOver(from, to); err != 0) {
        pc::files::RemoveHalfWritten(from);
        pc::RuntimeError(pc::files::ErrorNumberOf(err), "renaming " + from + " to " + to);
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
        pc::files::RemoveHalfWritten(pc::files::Resolve(temp));
        throw;
    }
}

// Writes `bytes` as records of `recordSize` into the temporary file, flushed
// to the disk, and moves it over `name`.
void Replace(std::string_view name, std::size_t recordSize, std::string_view bytes) {
    const std::string temp = TempNameFor(name);
    WriteTemp(temp, [&] {
        pc::files::RecordFile file(recordSize);
        file.Create(temp);
        for (std::size_t at = 0; at < bytes.size(); at += recordSize) file.Write(bytes.data() + at);
        file.Flush();
        file.Close();
    });
    MoveIntoPlace(temp, name);
}

}  // namespace

void ReplaceWithRecords(std::string_view name, const std::vector<profile::RecordBytes>& records) {
    std::string bytes;
    for (const profile::RecordBytes& record : records) bytes.append(record.begin(), record.end());
    Replace(name, profile::kRecordSize, bytes);
}

void ReplaceWithCopy(std::string_view from, std::string_view to) {
    // The copy is read from the very descriptor that was opened and checked
    // (a link in the place of the file is refused): a link renamed into
    // place meanwhile cannot lead the copy to another file.
    const std::string source = pc::files::Resolve(from);
    std::string content;
    if (const int code = pc::files::TryReadWhole(source, &content); code != 0) {
        pc::RuntimeError(code,
                         code == pc::kDiskReadError ? "reading " + source : "opening " + source + " for copying");
    }
    // The whole copy is one record of the file's own size.
    Replace(to, std::max<std::size_t>(content.size(), 1), content);
}

}  // namespace setup
