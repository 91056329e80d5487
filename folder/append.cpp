/*
 * Appends lines to a file that other programs may be appending to as well. AppendLines opens the
 * file, tries for an exclusive lock, cuts off a last line that has no LF, then writes and syncs.
 * The lock comes before the cut because another writer's half-written line would look unfinished.
 * If writing or syncing fails, the file is cut back to the size it had after that first cut.
 */
#include "folder/append.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "folder/errors.h"
#include "folder/names.h"
#include "folder/write.h"

namespace folder {

Opened OpenForAppending(int dir, const std::string& name, int access, Missing missing) {
    const bool create = missing == Missing::kCreate;
    // Checked before the open, because O_CREAT does not tell whether it made the file.
    const bool existed = !create || Exists(dir, name);
    Opened opened = OpenEntry(dir, name, access | O_APPEND | O_NOFOLLOW | (create ? O_CREAT : 0));
    opened.created = !opened.error && !existed;
    return opened;
}

std::error_code LockForAppending(int fd, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
        if (errno == EINTR) continue;
        // Any other failure, such as a file system without flock, lets the append go on unlocked.
        if (errno != EWOULDBLOCK) return {};
        // Tested after a try, so a wait of 0 still makes one attempt.
        if (std::chrono::steady_clock::now() >= deadline) return Error::kLockedElsewhere;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

namespace {

// The size the file has once an unfinished last line is cut off: the end of
// its last LF, looked for backwards a block at a time.
std::error_code WholeLinesEnd(int fd, off_t size, off_t* end) {
    char block[4096];
    off_t at = size;
    while (at > 0) {
        // A size of 10000 is read from 5904, then 1808, then 0.
        const off_t start = at > static_cast<off_t>(sizeof block) ? at - static_cast<off_t>(sizeof block) : 0;
        const auto want = static_cast<std::size_t>(at - start);
        const ssize_t got = ::pread(fd, block, want, start);
        if (got < 0 && errno == EINTR) continue;
        if (got != static_cast<ssize_t>(want))
            return got < 0 ? LastError() : std::make_error_code(std::errc::io_error);
        for (std::size_t i = want; i > 0; --i) {
            if (block[i - 1] == '\n') {
                *end = start + static_cast<off_t>(i);
                return {};
            }
        }
        at = start;
    }
    *end = 0;
    return {};
}

}  // namespace

// For "ab", LF, "cd" the size becomes 3 and the cut 2; a file with no LF is emptied.
std::error_code CutUnfinishedLine(int fd, std::uint64_t* size, std::uint64_t* cut) {
    *cut = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return LastError();
    off_t whole = st.st_size;
    if (const std::error_code error = WholeLinesEnd(fd, st.st_size, &whole)) return error;
    if (whole != st.st_size && ::ftruncate(fd, whole) != 0) return LastError();
    *size = static_cast<std::uint64_t>(whole);
    *cut = static_cast<std::uint64_t>(st.st_size - whole);
    return {};
}

Appended AppendLines(int dir, const std::string& name, std::string_view lines, std::chrono::milliseconds wait,
                     Missing missing) {
    Appended result;
    // Read access is needed for the backward search for the last LF.
    const Opened file = OpenForAppending(dir, name, O_RDWR, missing);
    if (file.error) {
        result.error = file.error;
        return result;
    }
    const int fd = file.fd.get();
    if ((result.error = LockForAppending(fd, wait))) return result;
    std::uint64_t before = 0;
    if ((result.error = CutUnfinishedLine(fd, &before, &result.cut))) return result;
    result.error = WriteAll(fd, lines);
    if (!result.error && ::fdatasync(fd) != 0) result.error = LastError();
    if (result.error) {
        // Drops whatever part of the lines was written; result.error keeps the first failure.
        if (::ftruncate(fd, static_cast<off_t>(before)) == 0) (void)::fdatasync(fd);
        return result;
    }
    // The fdatasync above does not cover a new file's entry in its folder.
    if (file.created) SyncFolder(dir);
    return result;
}

}  // namespace folder
