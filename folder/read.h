// Reading the plain files of a folder.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <string>
#include <system_error>

#include "folder/descriptor.h"

namespace folder {

// Whether a symbolic link in the place of a file is followed. In a shared
// classroom folder anybody may have put one there, leading anywhere: links
// are refused unless a caller has a reason to follow them.
enum class Links { kRefuse, kFollow };

// Opens an existing plain file for `access` (O_RDONLY, O_WRONLY | O_APPEND,
// ...): a folder, pipe, socket or device is refused, and so is a link unless
// followed.
Opened OpenPlainFile(int dir, const std::string& name, int access = O_RDONLY, Links links = Links::kRefuse);

// Reads from the descriptor's position to its end. More than `maxBytes`
// bytes: EFBIG, and `bytes` is left empty.
std::error_code ReadAll(int fd, std::size_t maxBytes, std::string* bytes);

// The whole plain file `name` (OpenPlainFile, then ReadAll).
std::error_code ReadFile(int dir, const std::string& name, std::size_t maxBytes, std::string* bytes,
                         Links links = Links::kRefuse);

}  // namespace folder
