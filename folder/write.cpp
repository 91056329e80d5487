/*
 * Writes files through descriptors and replaces them by way of a temporary file. Replacement
 * creates that file in its constructor, Write and WriteCopyOf fill it, and Commit flushes, closes
 * and renames it, in that order. Errors before the rename meet in Failed, which records the error,
 * cleans up and sets ended_; Write, WriteCopyOf and Commit test that flag before doing anything.
 */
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
    // write may take fewer bytes than asked, so the rest is offered again: of 10 bytes with 6
    // taken, the last 4 go next.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return LastError();
        // Without this a write that makes no progress would loop forever.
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

Replacement::Replacement(int dir, const std::string& name, Access access)
    : dir_(dir), name_(name), temp_(FindName(dir, name + ".new")) {
    const bool privately = access == Access::kPrivate;
    Opened file = CreateFile(dir, temp_, O_WRONLY, privately ? 0600 : 0666);
    if (file.error) {
        Failed(file.error, temp_);
        return;
    }
    fd_ = std::move(file.fd);
    // Set before the checks below, so that Failed removes the file when fchmod fails; a device
    // stays, since RemovePlainFile takes plain files only.
    made_ = true;
    if (!S_ISREG(file.info.st_mode)) {
        Failed(Error::kNotAPlainFile, temp_);  // a device: nothing to rename into place
    } else if (privately && ::fchmod(fd_.get(), 0600) != 0) {
        Failed(LastError(), temp_);  // not ours
    }
}

Replacement::~Replacement() {
    if (ended_) return;
    fd_.Close();
    if (made_) RemovePlainFile(dir_, temp_);
}

bool Replacement::Failed(std::error_code error, const std::string& entry) {
    state_ = {error, entry};
    // What was half written goes now; when it could not even be made,
    // whatever stands there is somebody else's and stays.
    fd_.Close();
    if (made_) RemovePlainFile(dir_, temp_);
    ended_ = true;
    return false;
}

bool Replacement::Write(std::string_view bytes) {
    if (ended_) return false;
    if (const std::error_code error = WriteAll(fd_.get(), bytes)) return Failed(error, temp_);
    return true;
}

bool Replacement::WriteCopyOf(int source) {
    char block[16384];
    // pread leaves the source's own file position alone, so `at` counts what has been copied.
    for (off_t at = 0;;) {
        if (ended_) return false;
        const ssize_t got = ::pread(source, block, sizeof block, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Failed(LastError(), temp_);
        if (got == 0) return true;
        if (!Write(std::string_view(block, static_cast<std::size_t>(got)))) return false;
        at += got;
    }
}

Result Replacement::Commit() {
    if (ended_) return state_;
    if (const std::error_code error = Flush(fd_.get())) {
        Failed(error, temp_);
        return state_;
    }
    // Released first, so that Failed does not close it again; close can still report a write
    // error, which must stop the rename.
    if (::close(fd_.Release()) != 0) {
        Failed(LastError(), temp_);
        return state_;
    }
    // Set before the rename, so that the destructor leaves the temporary name alone afterwards; a
    // failed rename is cleaned up right here.
    ended_ = true;
    if (const std::error_code moved = MoveOver(dir_, temp_, name_)) {
        RemovePlainFile(dir_, temp_);
        state_ = {moved, name_};
    }
    return state_;
}

Result ReplaceFile(int dir, const std::string& name, std::string_view bytes) {
    Replacement file(dir, name);
    // The result may be dropped: after a failure Commit renames nothing and returns that failure.
    file.Write(bytes);
    return file.Commit();
}

Result ReplacePrivateFile(int dir, const std::string& name, std::string_view bytes) {
    Replacement file(dir, name, Replacement::Access::kPrivate);
    file.Write(bytes);
    return file.Commit();
}

Result ReplaceWithCopy(int dir, const std::string& name, int source) {
    Replacement file(dir, name);
    file.WriteCopyOf(source);
    return file.Commit();
}

}  // namespace folder
