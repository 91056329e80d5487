#include "server/progress_writer.h"

#include <boost/asio/post.hpp>

#include <cstdio>
#include <utility>

#include "folder/append.h"
#include "folder/errors.h"
#include "folder/names.h"
#include "server/classroom_files.h"

namespace server {

namespace {

// How long an append waits for another program's lock before it gives up
// (the page keeps the lines and sends them again).
constexpr auto kLockWait = std::chrono::milliseconds(2000);

// The file `name` of the folder `shown`, for messages.
std::string PathOf(const std::string& shown, const std::string& name) {
    return shown.empty() ? name : shown + "/" + name;
}

folder::Appended Append(int dir, std::string_view lines, folder::Missing missing, const std::string& shown) {
    const std::string name = folder::FindName(dir, kProgressFileName);
    const folder::Appended appended = folder::AppendLines(dir, name, lines, kLockWait, missing);
    if (appended.cut > 0) {
        std::fprintf(stderr, "numbo-server: cut an unfinished last line of %llu bytes off %s\n",
                     static_cast<unsigned long long>(appended.cut), PathOf(shown, name).c_str());
    }
    return appended;
}

}  // namespace

AppendOutcome AppendToProgress(int dir, std::string_view lines, const std::string& shown) {
    const folder::Appended appended = Append(dir, lines, folder::Missing::kCreate, shown);
    if (!appended.error) return AppendOutcome::kWritten;
    if (appended.error == folder::Error::kLockedElsewhere) return AppendOutcome::kBusy;
    // Nothing of a failed append stays: the page sends it again.
    std::fprintf(stderr, "numbo-server: cannot append to %s: %s\n", PathOf(shown, kProgressFileName).c_str(),
                 appended.error.message().c_str());
    return AppendOutcome::kFailed;
}

void RepairProgress(int dir, const std::string& shown) {
    if (!folder::Exists(dir, folder::FindName(dir, kProgressFileName))) return;
    if (const folder::Appended repaired = Append(dir, {}, folder::Missing::kFail, shown); repaired.error) {
        std::fprintf(stderr, "numbo-server: cannot look for an unfinished last line of %s: %s\n",
                     PathOf(shown, kProgressFileName).c_str(), repaired.error.message().c_str());
    }
}

ProgressWriter::ProgressWriter(int folder, boost::asio::any_io_executor executor, std::string shown)
    : folder_(folder), executor_(std::move(executor)), shown_(std::move(shown)) {}

void ProgressWriter::Submit(std::string lines, Done done) {
    bool start = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back({std::move(lines), std::move(done)});
        start = !std::exchange(writing_, true);
    }
    if (start) boost::asio::post(executor_, [this] { WriteWaiting(); });
}

void ProgressWriter::WriteWaiting() {
    std::vector<Job> jobs;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        jobs.swap(waiting_);
    }
    std::string batch;
    for (const Job& job : jobs) batch += job.lines;
    const AppendOutcome outcome = AppendToProgress(folder_, batch, shown_);
    for (Job& job : jobs) job.done(outcome);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (waiting_.empty()) {
            writing_ = false;
            return;
        }
    }
    boost::asio::post(executor_, [this] { WriteWaiting(); });
}

}  // namespace server
