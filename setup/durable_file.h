// Replacing a file so that, at every moment, it is either the whole old file
// or the whole new one: the new content goes to a temporary file in the same
// folder, is flushed to disk, and is then renamed over the old name.
#pragma once

#include <string_view>
#include <vector>

#include "profile/student_record.h"

namespace setup {

// Replaces (or creates) `name` with exactly these records. A failure ends the
// program with the run-time error; the file under `name` is then untouched.
void ReplaceWithRecords(std::string_view name, const std::vector<profile::RecordBytes>& records);

// Replaces (or creates) `to` with a byte-for-byte copy of the existing plain
// file `from` (a symbolic link in its place is refused: run-time error 5), by
// the same temporary-file-and-rename route.
void ReplaceWithCopy(std::string_view from, std::string_view to);

}  // namespace setup
