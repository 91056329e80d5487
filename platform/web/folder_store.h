// What the browser's storage of the classroom folder is asked to do for each
// change the program made to the folder (the folder itself lives in memory
// while the page runs): a written file is stored whole, an append sends only
// the bytes added, so storage can add them to what it holds even when another
// page of the classroom appended meanwhile; an erase removes; a rename moves
// in one step, carrying the file's bytes. A classroom server's storage takes
// the same requests (the Progress lines added, the new numbo.cfg).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backend.h"

namespace pc::web {

struct StoreRequest {
    enum class Kind { Nothing, Put, Append, Remove, Move };
    Kind kind = Kind::Nothing;
    std::string name;
    std::string from;          // Move: the old name
    std::string bytes;         // Put, Move: the whole file; Append: the bytes added
    std::uint64_t at = 0;      // Append: where they start (the size before)
};

// A plain name of a file in the classroom folder: not empty, no folder part,
// not "." or "..", no control characters, at most 255 bytes. Only such names
// are stored, and only such names are taken back from storage.
bool IsFolderName(std::string_view name);

// Reads a whole file of the folder; nothing when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& name)>;

// The request for `change`; nothing when a file to store cannot be read.
std::optional<StoreRequest> RequestFor(const FileChange& change, const FileReader& read);

}  // namespace pc::web
