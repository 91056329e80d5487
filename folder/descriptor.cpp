/*
 * Turns names into open descriptors, each owned by one Descriptor that closes it on destruction or
 * reassignment. The openers share one pattern: open, fstat into `info`, and on failure store the
 * error and hand back a closed descriptor. Because closing may overwrite errno, they read the
 * error before they close. OpenPlace only splits a path and leaves the opening to OpenFolder.
 */
#include "folder/descriptor.h"

#include "folder/errors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace folder {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    // Without this test a self-move would close the descriptor and then take back -1.
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

int Descriptor::Release() {
    const int fd = fd_;
    // The -1 keeps this object's destructor from closing a descriptor that now belongs to the
    // caller.
    fd_ = -1;
    return fd;
}

void Descriptor::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::error_code LastError() { return {errno, std::generic_category()}; }

Opened OpenEntry(int dir, const std::string& name, int flags, mode_t mode, bool devicesToo) {
    Opened opened;
    opened.fd = Descriptor(::openat(dir, name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode));
    if (!opened.fd.IsOpen()) {
        const int err = errno;
        // Without O_NOFOLLOW, ELOOP means too many links on the way, so it stays a plain errno.
        if (err == ELOOP && (flags & O_NOFOLLOW) != 0) {
            opened.error = Error::kSymbolicLink;
        } else if (err == ENXIO) {  // a pipe without a reader, or a socket
            opened.error = Error::kNotAPlainFile;
        } else {
            opened.error = {err, std::generic_category()};
        }
        return opened;
    }
    // 0 stands for a failed fstat; errno is still fstat's when LastError reads it below.
    const mode_t type = ::fstat(opened.fd.get(), &opened.info) == 0 ? (opened.info.st_mode & S_IFMT) : 0;
    if (type == 0) {
        opened.error = LastError();
    } else if (type == S_IFDIR) {
        opened.error = std::make_error_code(std::errc::is_a_directory);
    } else if (type != S_IFREG && !(devicesToo && type == S_IFCHR)) {
        opened.error = Error::kNotAPlainFile;
    } else {
        const int status = ::fcntl(opened.fd.get(), F_GETFL);
        if (status != -1) (void)::fcntl(opened.fd.get(), F_SETFL, status & ~O_NONBLOCK);
    }
    // Only the descriptor goes: `info` keeps what fstat found, even for a refused entry.
    if (opened.error) opened.fd.Close();
    return opened;
}

Opened OpenFolder(int at, const std::string& path) {
    Opened opened;
    opened.fd = Descriptor(::openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.fd.IsOpen() || ::fstat(opened.fd.get(), &opened.info) != 0) {
        opened.error = LastError();
        opened.fd.Close();
    }
    return opened;
}

Opened OpenSubfolder(int dir, const std::string& name) {
    Opened opened;
    if (name.empty() || name.find('/') != std::string::npos) {
        opened.error = std::make_error_code(std::errc::invalid_argument);
        return opened;
    }
    opened.fd = Descriptor(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.fd.IsOpen()) {
        // Saved first, since the fstatat below may overwrite errno.
        const int err = errno;
        struct stat entry {};
        // A link to a folder fails as ELOOP, one to anything else as ENOTDIR.
        const bool link = err == ELOOP ||
                          (err == ENOTDIR && ::fstatat(dir, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISLNK(entry.st_mode));
        opened.error = link ? make_error_code(Error::kSymbolicLink) : std::error_code(err, std::generic_category());
        return opened;
    }
    if (::fstat(opened.fd.get(), &opened.info) != 0) {
        opened.error = LastError();
        opened.fd.Close();
    }
    return opened;
}

Place OpenPlace(int at, const std::string& path) {
    Place place;
    const auto slash = path.rfind('/');
    // A slash at 0 needs its own case: for "/b", substr(0, 0) would give an empty path instead of
    // the root. "a/b/" gives the folder "a/b" and an empty name.
    const std::string folderPath = slash == std::string::npos
                                       ? std::string(".")
                                       : (slash == 0 ? std::string("/") : path.substr(0, slash));
    place.name = slash == std::string::npos ? path : path.substr(slash + 1);
    Opened opened = OpenFolder(at, folderPath);
    place.folder = std::move(opened.fd);
    place.error = opened.error;
    return place;
}

}  // namespace folder
