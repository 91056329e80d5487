#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/backend.h"
#include "platform/runtime.h"

namespace pc::files {

namespace {

bool EntryExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Entries that cannot be opened as a file: a directory, and a named pipe,
// whose open would wait for another program for good.
bool IsNotAFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode));
}

// The run-time error number for a failed open, create, erase or rename.
int OpenErrorCode(int err) {
    switch (err) {
        case ENOENT:
            return kFileNotFound;
        case ENOTDIR:
            return kPathNotFound;
        default:
            return kAccessDenied;
    }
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

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string Resolve(std::string_view name) {
    Host().FolderNeeded();
    std::string wanted(name);
    if (wanted.empty() || EntryExists(wanted)) return wanted;
    // Only the last part of the name is matched; a folder part stays as spelled.
    const auto slash = wanted.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : wanted.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? wanted : wanted.substr(slash + 1);
    DIR* d = opendir(dir.c_str());
    if (!d) return wanted;
    std::string found;
    while (const dirent* entry = readdir(d)) {
        if (SameIgnoringCase(entry->d_name, base)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(d);
    if (found.empty()) return wanted;
    return slash == std::string::npos ? found : dir + found;
}

bool Exists(std::string_view name) { return !name.empty() && EntryExists(Resolve(name)); }

void Erase(std::string_view name) {
    const std::string path = Resolve(name);
    if (IsDirectory(path)) RuntimeError(kAccessDenied, "erasing " + std::string(name));
    if (std::remove(path.c_str()) != 0) RuntimeError(OpenErrorCode(errno), "erasing " + std::string(name));
    Tell(Change(FileChange::Kind::Erased, path), "erasing " + std::string(name));
}

void Rename(std::string_view from, std::string_view to) {
    const std::string source = Resolve(from);
    const std::string place = "renaming " + std::string(from) + " to " + std::string(to);
    if (!EntryExists(source)) RuntimeError(kFileNotFound, place);
    // As on the PC, a rename never replaces another file; a change of letter
    // case alone renames the file itself.
    const std::string target = Resolve(to);
    if (EntryExists(target) && target != source) RuntimeError(kAccessDenied, place);
    if (std::rename(source.c_str(), std::string(to).c_str()) != 0) RuntimeError(OpenErrorCode(errno), place);
    FileChange change = Change(FileChange::Kind::Renamed, std::string(to));
    change.from = source;
    Tell(change, place);
}

int MoveOver(const std::string& from, const std::string& to) {
    Host().FolderNeeded();
    if (std::rename(from.c_str(), to.c_str()) != 0) return errno;
    // Makes the rename itself durable; a folder that cannot be synced still
    // holds a whole file under the name, so a failure here is not an error.
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
    FileChange change = Change(FileChange::Kind::Renamed, to);
    change.from = from;
    Tell(change, "renaming " + from + " to " + to);
    return 0;
}

bool LockForAppending(int fd, int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

namespace {

// Opens an existing entry for reading: 0 and the stream, or the error number.
int OpenForReading(std::string_view name, std::FILE** file) {
    const std::string path = Resolve(name);
    if (IsNotAFile(path)) return kAccessDenied;
    *file = std::fopen(path.c_str(), "rb");
    return *file ? 0 : OpenErrorCode(errno);
}

// Creates or truncates a file for writing; an existing entry of the same name
// in other letter case is the same file, as on the PC. A symbolic link under
// the name is refused rather than written through: in a shared classroom
// folder anybody may have put one there, leading to any file the program
// may write.
std::FILE* OpenForWriting(std::string_view name, bool readToo, const std::string& place) {
    const std::string path = Resolve(name);
    if (IsNotAFile(path)) RuntimeError(kAccessDenied, place);
    const int flags = (readToo ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) RuntimeError(OpenErrorCode(errno), place);
    std::FILE* file = ::fdopen(fd, readToo ? "w+b" : "wb");
    if (!file) {
        ::close(fd);
        RuntimeError(kAccessDenied, place);
    }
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
    if (file_) Close();
    name_ = std::string(name);
    // As on the PC, appending needs the file to be there: a missing file is
    // run-time error 2, not a new empty file. Callers create it themselves.
    // A link in its place is refused, as when creating.
    const std::string place = "opening " + name_ + " for appending";
    const std::string path = Resolve(name);
    if (IsNotAFile(path)) RuntimeError(kAccessDenied, place);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) RuntimeError(OpenErrorCode(errno), place);
    // Released when the file is closed, after the lines went out in one write.
    (void)LockForAppending(fd, 2000);
    // Where this program's lines start, once no other appender is writing.
    struct stat st;
    appendedAt_ = fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    file_ = ::fdopen(fd, "ab");
    if (!file_) {
        ::close(fd);
        RuntimeError(kAccessDenied, place);
    }
    mode_ = Mode::Appending;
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
