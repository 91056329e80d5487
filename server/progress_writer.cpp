#include "server/progress_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "server/body_checks.h"
#include "server/classroom_files.h"

namespace server {

namespace {

// How long an append waits for another program's lock before it gives up
// (the page keeps the lines and sends them again).
constexpr int kLockWaitMs = 2000;

void SyncFolder() {
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// The size the file has once an unfinished last line is cut off: the end of
// its last LF, looked for backwards a block at a time.
off_t WholeLinesEnd(int fd, off_t size) {
    char block[4096];
    off_t end = size;
    while (end > 0) {
        const off_t start = end > static_cast<off_t>(sizeof block) ? end - static_cast<off_t>(sizeof block) : 0;
        const auto want = static_cast<std::size_t>(end - start);
        if (::pread(fd, block, want, start) != static_cast<ssize_t>(want)) return size;
        const std::size_t whole = WholeLinesLength(std::string_view(block, want));
        if (whole > 0) return start + static_cast<off_t>(whole);
        end = start;
    }
    return 0;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Opens "Progress" (created when missing) and takes the appenders' lock.
// Returns -1 on failure; `busy` tells when only the lock was missing.
int OpenLocked(bool* created, bool* busy) {
    const std::string path = pc::files::Resolve(kProgressFileName);
    struct stat st {};
    *created = ::lstat(path.c_str(), &st) != 0;
    *busy = false;
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::fprintf(stderr, "numbo-server: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "numbo-server: %s is not a plain file\n", path.c_str());
        ::close(fd);
        return -1;
    }
    if (!pc::files::LockForAppending(fd, kLockWaitMs)) {
        ::close(fd);
        *busy = true;
        return -1;
    }
    return fd;
}

// Under the lock: cuts an unfinished last line. Returns the file's size, or
// -1 on failure.
off_t CutUnfinishedLine(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    const off_t whole = WholeLinesEnd(fd, st.st_size);
    if (whole == st.st_size) return st.st_size;
    std::fprintf(stderr, "numbo-server: cutting an unfinished last line of %lld bytes off %s\n",
                 static_cast<long long>(st.st_size - whole), kProgressFileName);
    if (::ftruncate(fd, whole) != 0) return -1;
    return whole;
}

}  // namespace

AppendOutcome AppendToProgress(std::string_view lines) {
    bool created = false, busy = false;
    const int fd = OpenLocked(&created, &busy);
    if (fd < 0) return busy ? AppendOutcome::kBusy : AppendOutcome::kFailed;
    const off_t before = CutUnfinishedLine(fd);
    bool ok = before >= 0 && WriteAll(fd, lines) && ::fdatasync(fd) == 0;
    if (!ok) {
        std::fprintf(stderr, "numbo-server: cannot write %s: %s\n", kProgressFileName, std::strerror(errno));
        // Nothing of a failed append stays: the page sends it again.
        if (before >= 0 && ::ftruncate(fd, before) == 0) (void)::fdatasync(fd);
    }
    ::close(fd);
    if (ok && created) SyncFolder();
    return ok ? AppendOutcome::kWritten : AppendOutcome::kFailed;
}

void RepairProgress() {
    if (!pc::files::Exists(kProgressFileName)) return;
    bool created = false, busy = false;
    const int fd = OpenLocked(&created, &busy);
    if (fd < 0) return;
    if (CutUnfinishedLine(fd) >= 0) (void)::fdatasync(fd);
    ::close(fd);
}

ProgressWriter::ProgressWriter() : thread_([this] { Run(); }) {}

ProgressWriter::~ProgressWriter() { Stop(); }

void ProgressWriter::Submit(std::string lines, Done done) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back({std::move(lines), std::move(done)});
    }
    wake_.notify_one();
}

void ProgressWriter::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void ProgressWriter::Run() {
    std::string batch;
    for (;;) {
        std::deque<Job> jobs;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty()) return;
            jobs.swap(waiting_);
        }
        batch.clear();
        for (const Job& job : jobs) batch += job.lines;
        const AppendOutcome outcome = AppendToProgress(batch);
        for (Job& job : jobs) job.done(outcome);
        if (batch.capacity() > (1u << 20)) batch = std::string();
    }
}

}  // namespace server
