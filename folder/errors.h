// The refusals of the folder functions that the system has no errno for, and
// what a failed step names: the error and the entry it concerns.
#pragma once

#include <string>
#include <system_error>
#include <type_traits>

namespace folder {

enum class Error {
    kSymbolicLink = 1,  // a symbolic link where a file was wanted: never followed
    kNotAPlainFile,     // a pipe, socket or device where a plain file was wanted
    kLockedElsewhere,   // another program held the lock past the wait
};

const std::error_category& Category();
std::error_code make_error_code(Error error);

// A step that failed and the entry it failed on; true when nothing failed.
struct Result {
    std::error_code error;
    std::string name;

    explicit operator bool() const { return !error; }
    // "numbo.cfg.new: Is a directory"
    std::string Text() const { return name + ": " + error.message(); }
};

}  // namespace folder

template <>
struct std::is_error_code_enum<folder::Error> : std::true_type {};
