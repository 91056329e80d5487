/*
 * Reads a plain file into a string under a size limit. ReadFile refuses early by the size fstat
 * gave, and ReadAll counts again while reading, because the file may grow meanwhile or report no
 * size.
 */
#include "folder/read.h"

#include <unistd.h>

#include <cerrno>

namespace folder {

Opened OpenPlainFile(int dir, const std::string& name, int access, Links links) {
    return OpenEntry(dir, name, access | (links == Links::kRefuse ? O_NOFOLLOW : 0));
}

std::error_code ReadAll(int fd, std::size_t maxBytes, std::string* bytes) {
    bytes->clear();
    struct stat st {};
    // Only a hint to save reallocations; a size of 0 or above the limit reserves nothing.
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && static_cast<std::size_t>(st.st_size) <= maxBytes) {
        bytes->reserve(static_cast<std::size_t>(st.st_size));
    }
    char block[16384];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const std::error_code error = LastError();
            bytes->clear();
            return error;
        }
        if (got == 0) return {};
        // The subtraction cannot wrap, as bytes never outgrows maxBytes. With a limit of 10 and 8
        // held, 2 more pass and 3 fail.
        if (static_cast<std::size_t>(got) > maxBytes - bytes->size()) {
            *bytes = std::string();
            return std::make_error_code(std::errc::file_too_large);
        }
        bytes->append(block, static_cast<std::size_t>(got));
    }
}

std::error_code ReadFile(int dir, const std::string& name, std::size_t maxBytes, std::string* bytes, Links links) {
    bytes->clear();
    const Opened file = OpenPlainFile(dir, name, O_RDONLY, links);
    if (file.error) return file.error;
    if (file.info.st_size > 0 && static_cast<std::uint64_t>(file.info.st_size) > maxBytes) {
        return std::make_error_code(std::errc::file_too_large);
    }
    return ReadAll(file.fd.get(), maxBytes, bytes);
}

}  // namespace folder
