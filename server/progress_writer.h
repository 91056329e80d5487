// Appends to "Progress" with group commit: one job takes every body that is
// waiting, writes them with one write under the appenders' lock (the one the
// desktop drill takes too), flushes the file to the disk once, and only then
// answers them all. Many pupils' posts cost one disk flush together.
#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace server {

enum class AppendOutcome { kWritten, kFailed, kBusy };

// Appends `lines` (whole lines) to "Progress" in the classroom folder,
// creating it when missing: under the appenders' lock, after cutting a last
// line that a writer left unfinished when it died, flushed to the disk. On
// failure the file is left as it was. kBusy when another program held the
// lock too long.
// `shown` is the folder's path for messages ("S/4a/Progress").
AppendOutcome AppendToProgress(int folder, std::string_view lines, const std::string& shown = {});

// Cuts an unfinished last line off "Progress" (under the lock); for start-up.
void RepairProgress(int folder, const std::string& shown = {});

class ProgressWriter {
public:
    using Done = std::function<void(AppendOutcome)>;

    // Appends to "Progress" of the classroom folder `folder` (its path
    // `shown`, for messages); the writing runs as jobs of `executor`, one at
    // a time.
    ProgressWriter(int folder, boost::asio::any_io_executor executor, std::string shown = {});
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
    // posts itself again (other jobs of the executor get their turn).
    void WriteWaiting();

    int folder_;
    boost::asio::any_io_executor executor_;
    std::string shown_;
    std::mutex mutex_;
    std::vector<Job> waiting_;
    bool writing_ = false;  // a WriteWaiting is posted or running
};

}  // namespace server
