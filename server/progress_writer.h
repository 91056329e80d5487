// Appends to "Progress" with group commit: one thread takes every body that
// is waiting, writes them with one write under the appenders' lock (the one
// the desktop drill takes too), flushes the file to the disk once, and only
// then answers them all. Many pupils' posts cost one disk flush together.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace server {

enum class AppendOutcome { kWritten, kFailed, kBusy };

// Appends `lines` (whole lines) to "Progress" in the classroom folder,
// creating it when missing: under the appenders' lock, after cutting a last
// line that a writer left unfinished when it died, flushed to the disk. On
// failure the file is left as it was. kBusy when another program held the
// lock too long.
AppendOutcome AppendToProgress(int folder, std::string_view lines);

// Cuts an unfinished last line off "Progress" (under the lock); for start-up.
void RepairProgress(int folder);

class ProgressWriter {
public:
    using Done = std::function<void(AppendOutcome)>;

    // Appends to "Progress" of the classroom folder `folder`.
    explicit ProgressWriter(int folder);
    ~ProgressWriter();
    ProgressWriter(const ProgressWriter&) = delete;
    ProgressWriter& operator=(const ProgressWriter&) = delete;

    // `done` runs on the writer's thread once the lines are on the disk (or
    // could not be written).
    void Submit(std::string lines, Done done);
    // Writes what is waiting, then ends the thread.
    void Stop();

private:
    struct Job {
        std::string lines;
        Done done;
    };
    void Run();

    int folder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> waiting_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace server
