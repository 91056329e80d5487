// Appending to a log that several programs write at once (on one machine,
// or through a share): each holds an advisory lock on it while it writes, so
// their lines never mix.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "folder/descriptor.h"

namespace folder {

enum class Missing { kFail, kCreate };

// Opens the plain file `name` for appending (O_APPEND with `access`, O_WRONLY
// or O_RDWR); a link or anything but a plain file is refused. A missing file
// is an error (ENOENT), or made (Opened::created) with Missing::kCreate.
Opened OpenForAppending(int dir, const std::string& name, int access, Missing missing);

// Takes the appenders' lock on an open file, waiting up to `wait` for
// another appender: Error::kLockedElsewhere when it did not let go in time.
// A file system without locks counts as locked: nothing to wait for. The
// lock goes when the descriptor is closed.
std::error_code LockForAppending(int fd, std::chrono::milliseconds wait);

// Under the lock: cuts what follows the file's last line end (LF), the
// unfinished line a writer left when it died. `size` is the file's size
// afterwards, `cut` the bytes cut off.
std::error_code CutUnfinishedLine(int fd, std::uint64_t* size, std::uint64_t* cut);

struct Appended {
    std::error_code error;
    std::uint64_t cut = 0;  // bytes of an unfinished last line cut off first
};

// One append of whole lines: opens `name` (see `missing`), takes the lock
// (waiting up to `wait`), cuts an unfinished last line, writes `lines` in one
// write and flushes them to the disk. A failed append is undone (the file cut
// back to its size before), so nothing of it stays. With no lines it only
// cuts an unfinished last line.
Appended AppendLines(int dir, const std::string& name, std::string_view lines, std::chrono::milliseconds wait,
                     Missing missing);

}  // namespace folder
