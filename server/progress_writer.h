// Appends to "Progress" (or "Answers", beside it) with group commit: one job takes every body that is
// waiting, writes them with one write under the appenders' lock (the one the
// desktop drill takes too), flushes the file to the disk once, and only then
// answers them all. Many pupils' posts cost one disk flush together. While
// another program holds the lock, the writer tries again every few
// milliseconds from a timer rather than waiting on a thread, so a locked
// Progress holds up its own class only, never the threads that write the
// other classes' files.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/classroom_files.h"

namespace server {

enum class AppendOutcome { kWritten, kFailed, kBusy };

// Appends `lines` (whole lines) to "Progress" in the classroom folder,
// creating it when missing: under the appenders' lock, after cutting a last
// line that a writer left unfinished when it died, flushed to the disk. On
// failure the file is left as it was. kBusy when another program held the
// lock too long.
// `shown` is the folder's path for messages ("S/4a/Progress"); `file` the
// log's name ("Answers" is appended in the same way).
AppendOutcome AppendToProgress(int folder, std::string_view lines, const std::string& shown = {},
                               const char* file = kProgressFileName);
// The same, taking the lock only if it is free now (kBusy when it is not).
AppendOutcome AppendToProgressIfFree(int folder, std::string_view lines, const std::string& shown = {},
                                     const char* file = kProgressFileName);

// Cuts an unfinished last line off "Progress" (under the lock), when a class
// is first served. It takes the lock only if it is free: when another
// program holds it, nothing is waited for (the class's first append cuts
// the line anyway) and kBusy says so.
AppendOutcome RepairProgress(int folder, const std::string& shown = {}, const char* file = kProgressFileName);

class ProgressWriter {
public:
    // The outcome, and the lines that were (or were not) appended.
    using Done = std::function<void(AppendOutcome, std::string_view lines)>;

    // Appends to the log `file` ("Progress", "Answers") of the classroom
    // folder `folder` (its path `shown`, for messages); the writing runs as
    // jobs of `executor`, one at a time.
    ProgressWriter(int folder, boost::asio::any_io_executor executor, std::string shown = {},
                   const char* file = kProgressFileName);
    ProgressWriter(const ProgressWriter&) = delete;
    ProgressWriter& operator=(const ProgressWriter&) = delete;

    // `done` runs on the executor once the lines are on the disk (or could
    // not be written).
    void Submit(std::string lines, Done done);

private:
    struct Job {
        std::string lines;
        Done done;
    };
    // Writes the bodies waiting now as one; then, if more came meanwhile,
    // posts itself again (other jobs of the executor get their turn). While
    // the lock is another program's, the bodies wait (up to the time an
    // append waits for a lock) and the timer runs it again.
    void WriteWaiting();

    int folder_;
    const char* file_;
    boost::asio::any_io_executor executor_;
    boost::asio::steady_timer retry_;
    std::string shown_;
    std::mutex mutex_;
    std::vector<Job> waiting_;
    bool writing_ = false;  // a WriteWaiting is posted, running or due on the timer
    // Only in WriteWaiting (one runs at a time): bodies held while the lock
    // is another program's, and since when.
    std::vector<Job> held_;
    std::chrono::steady_clock::time_point lockedSince_;
};

}  // namespace server
