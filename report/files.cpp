#include "report/files.h"

#include <fcntl.h>

#include <cstdint>
#include <stdexcept>
#include <system_error>

#include "folder/read.h"
#include "folder/write.h"

namespace report {

namespace {

std::runtime_error Failure(const std::string& what, const std::string& path, const std::string& why) {
    return std::runtime_error("cannot " + what + " '" + path + "': " + why);
}

}  // namespace

// Paths come from the command line: relative ones are taken from the
// current directory.
std::string ReadWholeFile(const std::string& path) {
    std::string bytes;
    if (const std::error_code error = folder::ReadFile(AT_FDCWD, path, SIZE_MAX, &bytes, folder::Links::kFollow)) {
        throw Failure("read", path, error.message());
    }
    return bytes;
}

void ReplaceFile(const std::string& path, const std::string& bytes) {
    const folder::Place place = folder::OpenPlace(AT_FDCWD, path);
    if (place.error) throw Failure("write", path, place.error.message());
    const folder::Result written = folder::ReplaceFile(place.folder.get(), place.name, bytes);
    if (!written) {
        throw Failure("write", path, written.name == place.name ? written.error.message() : written.Text());
    }
}

}  // namespace report
