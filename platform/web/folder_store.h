// What the browser's storage of the classroom folder is asked to do for each
// change the program made to the folder (the folder itself lives in memory
// while the page runs): a written file is stored whole, an append sends only
// the bytes added (read from where they start, never the whole file), so
// storage can add them to what it holds even when another page of the
// classroom appended meanwhile; an erase removes; a rename moves in one
// step. A classroom server's storage takes the same requests (the Progress
// lines added, the new numbo.cfg). Before a file is read, the storage says
// what it needs of the change (StoreNeed): the browser's moves a file inside
// its own store, numbo-server's takes only Progress and the list, so no
// byte is read or handed over that the storage does not use.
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
    std::string from;      // Move: the old name
    std::string bytes;     // Put, Move: the whole file; Append: the bytes added
    std::uint64_t at = 0;  // Append: where they start (the size before)
};

// What a storage needs of a change, asked before the file is read.
enum class StoreNeed {
    Nothing,  // no request at all
    Name,     // the request without the file's bytes
    Bytes,    // the request with them
};

// A plain name of a file in the classroom folder: not empty, no folder part,
// not "." or "..", no control characters, at most 255 bytes. Only such names
// are stored, and only such names are taken back from storage.
bool IsFolderName(std::string_view name);

// Reads a file of the folder from byte `from` to its end; nothing when it
// cannot be read or is shorter than `from`.
using FileReader = std::function<std::optional<std::string>(const std::string& name, std::uint64_t from)>;

// The kind of request `change` makes (Nothing for a file outside the
// folder), as its storage is asked what it needs.
StoreRequest::Kind KindOf(const FileChange& change);

// The request for `change`, with the bytes only when `need` is Bytes (the
// kind Nothing when it is Nothing); nothing when a file to store cannot be
// read.
std::optional<StoreRequest> RequestFor(const FileChange& change, StoreNeed need, const FileReader& read);

}  // namespace pc::web
