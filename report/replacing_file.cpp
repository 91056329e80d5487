/*
 * Writes bytes to a uniquely named temporary file in the target's own folder, then closes it and
 * renames it over the target. Commit ends the file, and so does a failure, after which Write and
 * Commit throw std::logic_error.
 */
#include "report/replacing_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace report {

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)), temp_(path_ + ".XXXXXX") {
    fd_ = mkstemp(temp_.data());
    if (fd_ < 0) {
        const int error = errno;
        // No file was made, so there is no name for Fail to unlink.
        temp_.clear();
        Fail(error);
    }
    // mkstemp makes the file private; the result is an ordinary file.
    const mode_t mask = umask(0);
    umask(mask);
    // With a umask of 022 this gives 0644.
    fchmod(fd_, 0666 & ~mask);
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) close(fd_);
    if (!temp_.empty()) unlink(temp_.c_str());
}

void ReplacingFile::Fail(int error) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
    throw std::runtime_error("cannot write '" + path_ + "': " + std::strerror(error));
}

void ReplacingFile::Write(std::string_view bytes) {
    if (fd_ < 0) throw std::logic_error("write after the file was ended");
    while (!bytes.empty()) {
        const ssize_t n = write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail(n < 0 ? errno : EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ReplacingFile::Commit() {
    if (fd_ < 0) throw std::logic_error("commit after the file was ended");
    const int closed = close(fd_);
    // Cleared before the result is checked, so that Fail does not close the descriptor a second
    // time.
    fd_ = -1;
    if (closed != 0 || std::rename(temp_.c_str(), path_.c_str()) != 0) Fail(errno);
    temp_.clear();
}

}  // namespace report
