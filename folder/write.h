// Writing the files of a folder: creating, removing, renaming, and replacing
// a file so that at every moment it is either the whole old file or the
// whole new one.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <system_error>

#include "folder/descriptor.h"
#include "folder/errors.h"

namespace folder {

// Creates `name`, or empties the file of that name, for `access` (O_WRONLY or
// O_RDWR). Refuses a symbolic link there (it could lead anywhere), a folder,
// a pipe or a socket; a device such as /dev/null takes writes as a file does.
Opened CreateFile(int dir, const std::string& name, int access = O_WRONLY, mode_t mode = 0666);

std::error_code WriteAll(int fd, std::string_view bytes);
// Flushes a file's content to the disk (fsync).
std::error_code Flush(int fd);

// Removes an entry; never a folder.
std::error_code Remove(int dir, const std::string& name);
// Removes `name` only when it is a plain file: what is half written of one's
// own goes, what somebody else put there (a folder, a pipe, a link) stays.
void RemovePlainFile(int dir, const std::string& name);
std::error_code Rename(int dir, const std::string& from, const std::string& to);
// Renames `from` over `to` in one step, replacing a file of that name, and
// makes the rename durable. The folder is synced after the rename; a folder
// that cannot be synced still holds a whole file under the name, so that is
// no error.
std::error_code MoveOver(int dir, const std::string& from, const std::string& to);
void SyncFolder(int dir);

// A file replaced piece by piece, for a content too large to hold at once:
//
//     folder::Replacement file(dir, "report.html");
//     for (...) file.Write(piece);
//     const folder::Result done = file.Commit();
//
// The pieces go to "NAME.new" beside it (found without regard to case; a link
// or anything but a plain file there is refused); Commit flushes it to the
// disk, renames it over `name` and syncs the folder. The first failure is
// kept, later writes do nothing, and Commit returns it. Until Commit, and
// after any failure, `name` is as it was; a replacement that goes without a
// Commit (abandoned, or an exception passing) removes its "NAME.new".
class Replacement {
public:
    enum class Access { kShared, kPrivate };  // kPrivate: mode 0600 whatever the umask

    Replacement(int dir, const std::string& name, Access access = Access::kShared);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // False once anything failed (or after Commit).
    bool Write(std::string_view bytes);
    // Writes all that the open file `source` holds, read from that very
    // descriptor (from its start).
    bool WriteCopyOf(int source);
    // Flushes, renames into place, syncs the folder. The Result names the
    // entry that failed: "NAME.new" for the writing, `name` for the rename.
    Result Commit();
    // The first failure so far; true while there is none.
    const Result& State() const { return state_; }

private:
    bool Failed(std::error_code error, const std::string& entry);

    int dir_;
    std::string name_;
    std::string temp_;
    Descriptor fd_;
    Result state_;
    bool made_ = false;   // "NAME.new" is ours: made (or emptied) here
    bool ended_ = false;  // committed, or given up after a failure
};

// Replaces (or creates) `name` with `bytes` in one Replacement.
Result ReplaceFile(int dir, const std::string& name, std::string_view bytes);
// The same for a file only its owner may read and write (mode 0600 whatever
// the umask).
Result ReplacePrivateFile(int dir, const std::string& name, std::string_view bytes);
// The same with a copy of all that the open file `source` holds, read from
// that very descriptor (from its start), so the copy is of the file that was
// opened and checked, whatever has been renamed into its place since.
Result ReplaceWithCopy(int dir, const std::string& name, int source);

}  // namespace folder
