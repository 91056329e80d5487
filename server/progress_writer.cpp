#include "server/progress_writer.h"

#include <cstdio>

#include "folder/append.h"
#include "folder/errors.h"
#include "folder/names.h"
#include "server/classroom_files.h"

namespace server {

namespace {

// How long an append waits for another program's lock before it gives up
// (the page keeps the lines and sends them again).
constexpr auto kLockWait = std::chrono::milliseconds(2000);

folder::Appended Append(int dir, std::string_view lines, folder::Missing missing) {
    const std::string name = folder::FindName(dir, kProgressFileName);
    const folder::Appended appended = folder::AppendLines(dir, name, lines, kLockWait, missing);
    if (appended.cut > 0) {
        std::fprintf(stderr, "numbo-server: cut an unfinished last line of %llu bytes off %s\n",
                     static_cast<unsigned long long>(appended.cut), name.c_str());
    }
    return appended;
}

}  // namespace

AppendOutcome AppendToProgress(int dir, std::string_view lines) {
    const folder::Appended appended = Append(dir, lines, folder::Missing::kCreate);
    if (!appended.error) return AppendOutcome::kWritten;
    if (appended.error == folder::Error::kLockedElsewhere) return AppendOutcome::kBusy;
    // Nothing of a failed append stays: the page sends it again.
    std::fprintf(stderr, "numbo-server: cannot append to %s: %s\n", kProgressFileName,
                 appended.error.message().c_str());
    return AppendOutcome::kFailed;
}

void RepairProgress(int dir) {
    if (!folder::Exists(dir, folder::FindName(dir, kProgressFileName))) return;
    if (const folder::Appended repaired = Append(dir, {}, folder::Missing::kFail); repaired.error) {
        std::fprintf(stderr, "numbo-server: cannot look for an unfinished last line of %s: %s\n", kProgressFileName,
                     repaired.error.message().c_str());
    }
}

ProgressWriter::ProgressWriter(int folder) : folder_(folder), thread_([this] { Run(); }) {}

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
        const AppendOutcome outcome = AppendToProgress(folder_, batch);
        for (Job& job : jobs) job.done(outcome);
        if (batch.capacity() > (1u << 20)) batch = std::string();
    }
}

}  // namespace server
