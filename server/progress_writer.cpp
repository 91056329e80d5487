/*
 * Appends lines to a class's log, either directly for a caller or through ProgressWriter, which
 * gathers the bodies of many requests into one write. Each route ends in Append, which cuts off an
 * unfinished last line and reports it. Submit queues a body under the mutex and posts WriteWaiting
 * if none is under way; WriteWaiting takes the queue, appends it as one batch, and answers each
 * body or tries again from the timer. `writing_` keeps to one such job at a time, which is why
 * `held_` and `lockedSince_` need no lock.
 */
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
// How often a writer whose Progress is locked tries again.
constexpr auto kLockRetry = std::chrono::milliseconds(20);

// The file `name` of the folder `shown`, for messages.
std::string PathOf(const std::string& shown, const std::string& name) {
    return shown.empty() ? name : shown + "/" + name;
}

// `missing` says whether an absent file is created or is an error. A cut is reported even when the
// append itself then fails.
folder::Appended Append(int dir, const char* file, std::string_view lines, folder::Missing missing,
                        const std::string& shown, std::chrono::milliseconds wait = kLockWait) {
    const std::string name = folder::FindName(dir, file);
    const folder::Appended appended = folder::AppendLines(dir, name, lines, wait, missing);
    if (appended.cut > 0) {
        std::fprintf(stderr, "numbo-server: cut an unfinished last line of %llu bytes off %s\n",
                     static_cast<unsigned long long>(appended.cut), PathOf(shown, name).c_str());
    }
    return appended;
}

// A busy lock is not logged, since WriteWaiting may meet it every 20 ms; other errors are.
AppendOutcome Outcome(const folder::Appended& appended, const char* file, const std::string& shown) {
    if (!appended.error) return AppendOutcome::kWritten;
    if (appended.error == folder::Error::kLockedElsewhere) return AppendOutcome::kBusy;
    // Nothing of a failed append stays: the page sends it again.
    std::fprintf(stderr, "numbo-server: cannot append to %s: %s\n", PathOf(shown, file).c_str(),
                 appended.error.message().c_str());
    return AppendOutcome::kFailed;
}

}  // namespace

AppendOutcome AppendToProgress(int dir, std::string_view lines, const std::string& shown, const char* file) {
    return Outcome(Append(dir, file, lines, folder::Missing::kCreate, shown), file, shown);
}

// A wait of zero means one try at the lock, so the calling thread is not held up by it.
AppendOutcome AppendToProgressIfFree(int dir, std::string_view lines, const std::string& shown, const char* file) {
    return Outcome(Append(dir, file, lines, folder::Missing::kCreate, shown, std::chrono::milliseconds(0)), file,
                   shown);
}

AppendOutcome RepairProgress(int dir, const std::string& shown, const char* file) {
    // No file means nothing to repair, which counts as success and creates nothing.
    if (!folder::Exists(dir, folder::FindName(dir, file))) return AppendOutcome::kWritten;
    // Appending no lines leaves just the cut. kFail keeps a file that vanished since the check
    // from being created anew.
    const folder::Appended repaired = Append(dir, file, {}, folder::Missing::kFail, shown,
                                             std::chrono::milliseconds(0));
    if (repaired.error == folder::Error::kLockedElsewhere) return AppendOutcome::kBusy;
    if (repaired.error) {
        std::fprintf(stderr, "numbo-server: cannot look for an unfinished last line of %s: %s\n",
                     PathOf(shown, file).c_str(), repaired.error.message().c_str());
        return AppendOutcome::kFailed;
    }
    return AppendOutcome::kWritten;
}

// `retry_` is built from the member `executor_`, declared before it, as the parameter has been
// moved from. `file` is kept as a pointer, so its text must outlive the writer.
ProgressWriter::ProgressWriter(int folder, boost::asio::any_io_executor executor, std::string shown, const char* file)
    : folder_(folder), file_(file), executor_(std::move(executor)), retry_(executor_), shown_(std::move(shown)) {}

void ProgressWriter::Submit(std::string lines, Done done) {
    bool start = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back({std::move(lines), std::move(done)});
        // The exchange returns the old value: the first body finds false and starts a job, while
        // later ones find true and just queue.
        start = !std::exchange(writing_, true);
    }
    if (start) boost::asio::post(executor_, [this] { WriteWaiting(); });
}

void ProgressWriter::WriteWaiting() {
    // Held bodies go first, so they reach the file ahead of those that came later.
    std::vector<Job> jobs = std::move(held_);
    held_.clear();
    {
        // Held only to empty the queue, so Submit does not wait for the disk.
        const std::lock_guard<std::mutex> lock(mutex_);
        for (Job& job : waiting_) jobs.push_back(std::move(job));
        waiting_.clear();
    }
    std::string batch;
    for (const Job& job : jobs) batch += job.lines;
    const AppendOutcome outcome = AppendToProgressIfFree(folder_, batch, shown_, file_);
    const auto now = std::chrono::steady_clock::now();
    if (outcome == AppendOutcome::kBusy && lockedSince_ == std::chrono::steady_clock::time_point{})
        lockedSince_ = now;
    // The time counts from the first busy try, not per body: one that joins 1900 ms into the wait
    // is answered kBusy about 100 ms later, with the rest. `writing_` stays true meanwhile, so
    // Submit starts no second job.
    if (outcome == AppendOutcome::kBusy && now - lockedSince_ < kLockWait) {
        // Another program holds the lock: the bodies wait for it, no thread does.
        held_ = std::move(jobs);
        retry_.expires_after(kLockRetry);
        retry_.async_wait([this](const boost::system::error_code&) { WriteWaiting(); });
        return;
    }
    lockedSince_ = {};
    // Called without the mutex, so a `done` may call Submit; its body is found by the check below.
    for (Job& job : jobs) job.done(outcome, job.lines);
    bool more = false;
    {
        // Looking at the queue and setting `writing_` share one lock. Otherwise a body queued
        // between them would see true, post nothing and be left waiting.
        const std::lock_guard<std::mutex> lock(mutex_);
        more = !waiting_.empty();
        writing_ = more;
    }
    if (more) boost::asio::post(executor_, [this] { WriteWaiting(); });
    // The answered jobs go last: the last hold on the class (and so on this
    // writer) may go with them.
    jobs.clear();
}

}  // namespace server
