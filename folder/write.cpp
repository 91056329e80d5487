#include "folder/write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "folder/names.h"

namespace folder {

Opened CreateFile(int dir, const std::string& name, int access, mode_t mode) {
    return OpenEntry(dir, name, access | O_CREAT | O_TRUNC | O_NOFOLLOW, mode, true);
}

std::error_code WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return LastError();
        if (n == 0) return std::make_error_code(std::errc::io_error);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::error_code Flush(int fd) { return ::fsync(fd) == 0 ? std::error_code() : LastError(); }

std::error_code Remove(int dir, const std::string& name) {
    return ::unlinkat(dir, name.c_str(), 0) == 0 ? std::error_code() : LastError();
}

void RemovePlainFile(int dir, const std::string& name) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
        (void)::unlinkat(dir, name.c_str(), 0);
    }
}

std::error_code Rename(int dir, const std::string& from, const std::string& to) {
    return ::renameat(dir, from.c_str(), dir, to.c_str()) == 0 ? std::error_code() : LastError();
}

void SyncFolder(int dir) { (void)::fsync(dir); }

std::error_code MoveOver(int dir, const std::string& from, const std::string& to) {
    if (const std::error_code error = Rename(dir, from, to)) return error;
    SyncFolder(dir);
    return {};
}

namespace {

// The one way a file is replaced: `fill` writes the new content into the
// temporary file's descriptor.
template <typename Fill>
Result Replace(int dir, const std::string& name, bool privately, Fill fill) {
    const std::string temp = FindName(dir, name + ".new");
    Opened file = CreateFile(dir, temp, O_WRONLY, privately ? 0600 : 0666);
    if (file.error) return {file.error, temp};
    std::error_code error;
    if (!S_ISREG(file.info.st_mode)) {
        error = Error::kNotAPlainFile;  // a device: nothing to rename into place
    } else if (privately && ::fchmod(file.fd.get(), 0600) != 0) {
        error = LastError();  // not ours
    }
    if (!error) error = fill(file.fd.get());
    if (!error) error = Flush(file.fd.get());
    if (!error && ::close(file.fd.Release()) != 0) error = LastError();
    if (error) {
        file.fd.Close();
        RemovePlainFile(dir, temp);
        return {error, temp};
    }
    if (const std::error_code moved = MoveOver(dir, temp, name)) {
        RemovePlainFile(dir, temp);
        return {moved, name};
    }
    return {};
}

std::error_code CopyAll(int source, int target) {
    char block[16384];
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(source, block, sizeof block, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return LastError();
        if (got == 0) return {};
        if (const std::error_code error = WriteAll(target, std::string_view(block, static_cast<std::size_t>(got)))) {
            return error;
        }
        at += got;
    }
}

}  // namespace

Result ReplaceFile(int dir, const std::string& name, std::string_view bytes) {
    return Replace(dir, name, false, [bytes](int fd) { return WriteAll(fd, bytes); });
}

Result ReplacePrivateFile(int dir, const std::string& name, std::string_view bytes) {
    return Replace(dir, name, true, [bytes](int fd) { return WriteAll(fd, bytes); });
}

Result ReplaceWithCopy(int dir, const std::string& name, int source) {
    return Replace(dir, name, false, [source](int fd) { return CopyAll(source, fd); });
}

}  // namespace folder
