#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>

#include "folder/append.h"
#include "folder/names.h"
#include "folder/read.h"
#include "folder/write.h"
#include "platform/backend.h"
#include "platform/power_on.h"
#include "platform/runtime.h"

namespace pc::files {

namespace {

// The program's folder, opened at its first look after pc::Attach.
folder::Descriptor programFolder;

// The run-time error number of a failed step; the folder's own refusals
// (a link, a pipe) are denied access.
int ErrorNumber(const std::error_code& error) {
    return error.category() == std::generic_category() ? ErrorNumberOf(error.value()) : kAccessDenied;
}

// Tells the host; a change it cannot store ends the program.
void Tell(const FileChange& change, const std::string& place) {
    if (!Host().FileChanged(change)) RuntimeError(kDiskWriteError, place);
}

FileChange Change(FileChange::Kind kind, std::string name) {
    FileChange change;
    change.kind = kind;
    change.name = std::move(name);
    return change;
}

// Takes the descriptor into a stream; the stream closes it from then on.
std::FILE* StreamOf(folder::Descriptor& fd, const char* mode) {
    std::FILE* file = ::fdopen(fd.get(), mode);
    if (file != nullptr) fd.Release();
    return file;
}

}  // namespace

int ErrorNumberOf(int err) {
    switch (err) {
        case ENOENT: return kFileNotFound;
        case ENOTDIR: return kPathNotFound;
        default: return kAccessDenied;
    }
}

int Folder() {
    if (!programFolder.IsOpen()) programFolder = folder::OpenFolder(AT_FDCWD, ".").fd;
    // A folder that may be entered but not listed: names are still found as spelled.
    return programFolder.IsOpen() ? programFolder.get() : AT_FDCWD;
}

std::string Resolve(std::string_view name) {
    Host().FolderNeeded();
    return folder::FindName(Folder(), std::string(name));
}

bool Exists(std::string_view name) { return !name.empty() && folder::Exists(Folder(), Resolve(name)); }

void Erase(std::string_view name) {
    const std::string path = Resolve(name);
    // Never a folder: the system refuses to unlink one.
    if (const std::error_code error = folder::Remove(Folder(), path)) {
        RuntimeError(ErrorNumber(error), "erasing " + std::string(name));
    }
    Tell(Change(FileChange::Kind::Erased, path), "erasing " + std::string(name));
}

void Rename(std::string_view from, std::string_view to) {
    const std::string source = Resolve(from);
    const std::string place = "renaming " + std::string(from) + " to " + std::string(to);
    if (!folder::Exists(Folder(), source)) RuntimeError(kFileNotFound, place);
    // As on the PC, a rename never replaces another file; a change of letter
    // case alone renames the file itself.
    const std::string target = Resolve(to);
    if (folder::Exists(Folder(), target) && target != source) RuntimeError(kAccessDenied, place);
    if (const std::error_code error = folder::Rename(Folder(), source, std::string(to))) {
        RuntimeError(ErrorNumber(error), place);
    }
    FileChange change = Change(FileChange::Kind::Renamed, std::string(to));
    change.from = source;
    Tell(change, place);
}

int MoveOver(const std::string& from, const std::string& to) {
    Host().FolderNeeded();
    if (const std::error_code error = folder::MoveOver(Folder(), from, to)) return error.value();
    FileChange change = Change(FileChange::Kind::Renamed, to);
    change.from = from;
    Tell(change, "renaming " + from + " to " + to);
    return 0;
}

LockAnswer LockName(const std::string& name) { return Host().Lock(name); }
void UnlockName(const std::string& name) { Host().Unlock(name); }

void RemoveHalfWritten(const std::string& name) { folder::RemovePlainFile(Folder(), name); }

bool LockForAppending(int fd, int waitMs) { return !folder::LockForAppending(fd, std::chrono::milliseconds(waitMs)); }

int TryReadWhole(std::string_view name, std::string* bytes) {
    const folder::Opened file = folder::OpenPlainFile(Folder(), Resolve(name));
    if (file.error) return ErrorNumber(file.error);
    return folder::ReadAll(file.fd.get(), SIZE_MAX, bytes) ? kDiskReadError : 0;
}

int AppendLines(std::string_view name, std::string_view lines, int waitMs) {
    const std::string path = Resolve(name);
    const folder::Appended appended = folder::AppendLines(Folder(), path, lines, std::chrono::milliseconds(waitMs),
                                                          folder::Missing::kCreate);
    if (appended.error) return ErrorNumber(appended.error);
    // A host that keeps the folder elsewhere as well (the browser's storage)
    // stores the lines there. What it cannot store is its own to keep or
    // report: the caller's lines are in the folder, and a log like this one
    // never stops the program.
    struct stat st {};
    if (!lines.empty() && fstatat(Folder(), path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        static_cast<std::uint64_t>(st.st_size) >= lines.size()) {
        FileChange change = Change(FileChange::Kind::Appended, path);
        change.appendedAt = static_cast<std::uint64_t>(st.st_size) - lines.size();
        Host().FileChanged(change);
    }
    return 0;
}

namespace {

// Opens an existing file for reading: 0 and the stream, or the error number.
// A link is followed here: only what the program writes must stay in the folder.
int OpenForReading(std::string_view name, std::FILE** file) {
    folder::Opened opened = folder::OpenPlainFile(Folder(), Resolve(name), O_RDONLY, folder::Links::kFollow);
    if (opened.error) return ErrorNumber(opened.error);
    *file = StreamOf(opened.fd, "rb");
    return *file ? 0 : kAccessDenied;
}

// Creates or truncates a file for writing; an existing entry of the same name
// in other letter case is the same file, as on the PC. A symbolic link under
// the name is refused rather than written through: in a shared classroom
// folder anybody may have put one there, leading to any file the program
// may write.
std::FILE* OpenForWriting(std::string_view name, bool readToo, const std::string& place) {
    folder::Opened opened = folder::CreateFile(Folder(), Resolve(name), readToo ? O_RDWR : O_WRONLY);
    if (opened.error) RuntimeError(ErrorNumber(opened.error), place);
    std::FILE* file = StreamOf(opened.fd, readToo ? "w+b" : "wb");
    if (!file) RuntimeError(kAccessDenied, place);
    return file;
}

}  // namespace

// ---- RecordFile ----

RecordFile::RecordFile(std::size_t recordSize) : recordSize_(recordSize) {}

RecordFile::~RecordFile() {
    if (file_) std::fclose(file_);
}

int RecordFile::TryOpenRead(std::string_view name) {
    if (file_) Close();
    name_ = std::string(name);
    writing_ = false;
    return OpenForReading(name, &file_);
}

void RecordFile::Create(std::string_view name) {
    if (file_) Close();
    name_ = std::string(name);
    file_ = OpenForWriting(name, true, "creating " + name_);
    writing_ = true;
}

bool RecordFile::Eof() {
    if (!file_) RuntimeError(kFileNotOpen, "testing the end of " + name_);
    const long position = std::ftell(file_);
    struct stat st;
    if (position < 0 || fstat(fileno(file_), &st) != 0) RuntimeError(kDiskReadError, "reading " + name_);
    return position >= st.st_size || static_cast<std::size_t>(st.st_size - position) < recordSize_;
}

void RecordFile::Read(void* record) {
    if (!file_) RuntimeError(kFileNotOpen, "reading " + name_);
    if (std::fread(record, 1, recordSize_, file_) != recordSize_) RuntimeError(kDiskReadError, "reading " + name_);
}

void RecordFile::Write(const void* record) {
    if (!file_) RuntimeError(kFileNotOpen, "writing " + name_);
    if (std::fwrite(record, 1, recordSize_, file_) != recordSize_) RuntimeError(kDiskWriteError, "writing " + name_);
}

void RecordFile::Flush() {
    if (!file_) RuntimeError(kFileNotOpen, "writing " + name_);
    if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) RuntimeError(kDiskWriteError, "writing " + name_);
}

void RecordFile::Close() {
    if (!file_) RuntimeError(kFileNotOpen, "closing " + name_);
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) RuntimeError(kDiskWriteError, "closing " + name_);
    if (writing_) {
        writing_ = false;
        Tell(Change(FileChange::Kind::Written, Resolve(name_)), "closing " + name_);
    }
}

// ---- TextFile ----

TextFile::~TextFile() {
    if (file_) std::fclose(file_);
}

int TextFile::TryOpenRead(std::string_view name) {
    if (file_) Close();
    name_ = std::string(name);
    mode_ = Mode::Reading;
    return OpenForReading(name, &file_);
}

void TextFile::OpenRead(std::string_view name) {
    const int code = TryOpenRead(name);
    if (code != 0) RuntimeError(code, "opening " + name_);
}

void TextFile::Create(std::string_view name) {
    if (file_) Close();
    name_ = std::string(name);
    file_ = OpenForWriting(name, false, "creating " + name_);
    mode_ = Mode::Creating;
}

void TextFile::Append(std::string_view name) {
    // As on the PC, appending needs the file to be there: a missing file is
    // run-time error 2, not a new empty file. Callers create it themselves.
    OpenAppending(name, false, "opening " + std::string(name) + " for appending");
}

void TextFile::CreateForAppending(std::string_view name) {
    OpenAppending(name, true, "creating " + std::string(name));
}

void TextFile::OpenAppending(std::string_view name, bool create, const std::string& place) {
    if (file_) Close();
    name_ = std::string(name);
    // A link in its place is refused, as when creating.
    const folder::Missing missing = create ? folder::Missing::kCreate : folder::Missing::kFail;
    folder::Opened opened = folder::OpenForAppending(Folder(), Resolve(name), O_WRONLY, missing);
    if (opened.error) RuntimeError(ErrorNumber(opened.error), place);
    // Released when the file is closed, after the lines went out in one write.
    (void)LockForAppending(opened.fd.get(), 2000);
    // Where this program's lines start, once no other appender is writing.
    struct stat st;
    appendedAt_ = fstat(opened.fd.get(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    file_ = StreamOf(opened.fd, "ab");
    if (!file_) RuntimeError(kAccessDenied, place);
    // A file this open made, and nobody else wrote to, is new to the host, as
    // one created is.
    mode_ = opened.created && appendedAt_ == 0 ? Mode::Creating : Mode::Appending;
}

bool TextFile::Eof() {
    if (!file_) RuntimeError(kFileNotOpen, "testing the end of " + name_);
    const int c = std::fgetc(file_);
    if (c == EOF) {
        if (std::ferror(file_)) RuntimeError(kDiskReadError, "reading " + name_);
        return true;
    }
    std::ungetc(c, file_);
    return false;
}

std::string TextFile::ReadLine() {
    if (!file_) RuntimeError(kFileNotOpen, "reading " + name_);
    std::string line;
    int c;
    while ((c = std::fgetc(file_)) != EOF) {
        if (c == '\n') break;
        if (c == '\r') {
            const int next = std::fgetc(file_);
            if (next != '\n' && next != EOF) std::ungetc(next, file_);
            break;
        }
        // A line longer than 255 characters is cut; the rest of it is skipped.
        if (line.size() < 255) line += static_cast<char>(c);
    }
    if (std::ferror(file_)) RuntimeError(kDiskReadError, "reading " + name_);
    return line;
}

void TextFile::Write(std::string_view bytes) {
    if (!file_) RuntimeError(kFileNotOpen, "writing " + name_);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        RuntimeError(kDiskWriteError, "writing " + name_);
    }
}

void TextFile::WriteLine(std::string_view bytes) {
    Write(bytes);
    Write("\r\n");
}

void TextFile::Close() {
    if (!file_) RuntimeError(kFileNotOpen, "closing " + name_);
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) RuntimeError(kDiskWriteError, "writing " + name_);
    const Mode mode = mode_;
    mode_ = Mode::Reading;
    if (mode == Mode::Creating) {
        Tell(Change(FileChange::Kind::Written, Resolve(name_)), "writing " + name_);
    } else if (mode == Mode::Appending) {
        FileChange change = Change(FileChange::Kind::Appended, Resolve(name_));
        change.appendedAt = appendedAt_;
        Tell(change, "writing " + name_);
    }
}

}  // namespace pc::files

namespace pc::detail {

void ForgetFolder() { files::programFolder.Close(); }

}  // namespace pc::detail
