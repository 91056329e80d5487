/*
 * Turns changes of a class's state into server-sent events and delivers them to the watching pages
 * without a thread for each. NoteAnswers, NoteProgress and Tick change state_, Events writes the
 * text, Hand queues it with every LiveWatcher, and Run resumes the connections whose next piece
 * was parked. Those pieces run only after mutex_ is released. LiveRoom keeps weak pointers, so a
 * watcher lives as long as the stream handed out by Watch, and its destructor gives back its place
 * in LiveLimits. The room's mutex_ is taken before a watcher's or the limits' mutex, not after.
 */
#include "server/live_room.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace server {

// One teacher's page watching: the events it has not taken yet, and, while
// there are none, its connection's next piece, parked until some come.
class LiveWatcher : public BodyStream {
public:
    using Job = std::function<void()>;

    // The watcher must already be counted in `limits`, as Watch does, because the destructor
    // counts it out again. `limits` is kept by reference and has to outlive every watcher.
    LiveWatcher(LiveLimits& limits, std::uint64_t session, std::string client, std::string first)
        : limits_(limits), session_(session), client_(std::move(client)), queued_(std::move(first)) {}

    ~LiveWatcher() override {
        const std::lock_guard<std::mutex> guard(limits_.mutex);
        --limits_.inAll;
        // The entry goes when its count reaches zero, so the map holds only clients that have a
        // watcher.
        const auto it = limits_.ofClient.find(client_);
        if (it != limits_.ofClient.end() && --it->second == 0) limits_.ofClient.erase(it);
    }

    std::uint64_t session() const { return session_; }

    // The connection asks for the next piece: made at once when there is
    // news (or the stream is over), else when news comes.
    void Post(std::function<void()> job) override {
        {
            // Looking for news and parking the piece happen under the mutex that Push takes, so an
            // event is either seen here or finds the piece parked. The job runs after the mutex is
            // released, because it may lead to Next, which locks it too.
            const std::lock_guard<std::mutex> guard(mutex_);
            if (queued_.empty() && !ended_ && !dropped_) {
                parked_ = std::move(job);
                return;
            }
        }
        job();
    }

    bool Next(std::string& chunk, const std::atomic<bool>& gone) override {
        const std::lock_guard<std::mutex> guard(mutex_);
        // A watcher that was cut off leaves by an exception, apart from the false that marks a
        // stream ended in order.
        if (dropped_) throw std::runtime_error("the page took its events too slowly");
        gone_ = &gone;
        chunk.swap(queued_);
        queued_.clear();
        // False only when the stream has ended and nothing is left. If End comes while events
        // wait, this call still returns them with true, and the next one finds the queue empty and
        // returns false.
        return !(chunk.empty() && ended_);
    }

    // Events for the page: the piece to send, if it was waiting for them.
    Job Push(const std::string& events) {
        const std::lock_guard<std::mutex> guard(mutex_);
        if (ended_ || dropped_) return {};
        // The bound is 262,144 bytes: with 262,000 waiting, 200 more cut the watcher off.
        // Everything queued goes, since a page that missed one event would show a wrong state;
        // connecting again brings it the whole class.
        if (queued_.size() + events.size() > kMaxLiveQueuedBytes) {
            dropped_ = true;
            queued_.clear();
        } else {
            queued_ += events;
        }
        // Taken also when the watcher was just dropped, so that a parked connection wakes and
        // meets the exception in Next. The exchange empties parked_, so a piece is handed out
        // once.
        return std::exchange(parked_, {});
    }

    Job End() {
        const std::lock_guard<std::mutex> guard(mutex_);
        ended_ = true;
        return std::exchange(parked_, {});
    }

    // Its client went while it waited for news (seen through the flag of
    // the parked piece, which holds it).
    bool Gone() {
        const std::lock_guard<std::mutex> guard(mutex_);
        return parked_ && gone_ != nullptr && gone_->load();
    }

    // Unlike End, this gives the parked piece to nobody: it is destroyed without being run.
    void Drop() {
        Job parked;
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            ended_ = true;
            parked = std::exchange(parked_, {});
        }
        // Let go here, outside the mutex: the piece holds the connection.
    }

private:
    LiveLimits& limits_;
    const std::uint64_t session_;
    const std::string client_;
    std::mutex mutex_;
    std::string queued_;
    Job parked_;
    const std::atomic<bool>* gone_ = nullptr;  // valid while parked_ holds it
    bool ended_ = false;
    bool dropped_ = false;
};

namespace {

using Job = LiveWatcher::Job;

// With the room's mutex held: hands `events` to the watchers; the pieces to
// send, to be run once the mutex is let go.
std::vector<Job> Hand(const std::vector<std::shared_ptr<LiveWatcher>>& live, const std::string& events) {
    // Holds one entry per watcher, empty where no piece was parked; Run skips those. Without
    // events nobody is woken.
    std::vector<Job> jobs;
    if (events.empty()) return jobs;
    jobs.reserve(live.size());
    for (const auto& watcher : live) jobs.push_back(watcher->Push(events));
    return jobs;
}

void Run(const std::vector<std::function<void()>>& jobs) {
    for (const auto& job : jobs) {
        if (job) job();
    }
}

}  // namespace

// Drops the expired entries from watchers_ in the same pass that collects the living ones. The
// strong pointers returned keep the watchers alive after the mutex is released.
std::vector<std::shared_ptr<LiveWatcher>> LiveRoom::Live() {
    std::vector<std::shared_ptr<LiveWatcher>> live;
    std::erase_if(watchers_, [&live](const std::weak_ptr<LiveWatcher>& w) {
        auto watcher = w.lock();
        if (!watcher) return true;
        live.push_back(std::move(watcher));
        return false;
    });
    return live;
}

// Each event ends with the blank line that the format needs; pupil 7 leaving gives an event "gone"
// with the data {"id":7}. A changed id that the state no longer holds is left out.
std::string LiveRoom::Events(const live::Changes& changes, live::Clock::time_point now) const {
    std::string events;
    for (const std::uint64_t id : changes.gone) {
        events += "event: gone\ndata: {\"id\":" + std::to_string(id) + "}\n\n";
    }
    for (const std::uint64_t id : changes.changed) {
        if (const live::Pupil* p = live::FindPupil(state_, id)) {
            events += "event: pupil\ndata: " + live::PupilJson(*p, now) + "\n\n";
        }
    }
    return events;
}

void LiveRoom::NoteAnswers(std::string_view lines, const live::TotalOf& totalOf, live::Clock::time_point now) {
    std::vector<std::shared_ptr<LiveWatcher>> live;  // let go after the mutex
    std::vector<Job> jobs;
    {
        // Handed on under the mutex, so that every page gets the events in
        // the order they were made.
        const std::lock_guard<std::mutex> guard(mutex_);
        live::Changes changes;
        live::NoteAnswers(state_, lines, now, totalOf, changes);
        live = Live();
        jobs = Hand(live, Events(changes, now));
    }
    Run(jobs);
}

void LiveRoom::NoteProgress(std::string_view lines, const live::TotalOf& totalOf, live::Clock::time_point now) {
    // Declared before the lock, as in NoteAnswers: if this is the last hold on a watcher, its
    // destructor runs once mutex_ is free.
    std::vector<std::shared_ptr<LiveWatcher>> live;
    std::vector<Job> jobs;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        live::Changes changes;
        live::NoteProgress(state_, lines, now, totalOf, changes);
        live = Live();
        jobs = Hand(live, Events(changes, now));
    }
    Run(jobs);
}

// mutex_ is held from the first check until the watcher is listed. A change made before is
// therefore in the first piece, a change made after is pushed to the new watcher, and none is lost
// or sent twice. A refusal counts nothing.
std::shared_ptr<BodyStream> LiveRoom::Watch(LiveLimits& limits, std::uint64_t session, const std::string& client,
                                            live::Clock::time_point now, std::string* refused) {
    const std::lock_guard<std::mutex> guard(mutex_);
    const auto live = Live();
    if (live.size() >= kMaxLiveWatchersPerClass) {
        *refused = "this class's live view is open in too many pages";
        return nullptr;
    }
    if (std::count_if(live.begin(), live.end(), [session](const auto& w) { return w->session() == session; }) >=
        static_cast<std::ptrdiff_t>(kMaxLiveWatchersPerSession)) {
        *refused = "this session has the live view open in too many pages";
        return nullptr;
    }
    {
        // This lock ends before `live` is let go: if `live` held a watcher last, that watcher's
        // destructor would take the same mutex.
        const std::lock_guard<std::mutex> limitsGuard(limits.mutex);
        if (limits.inAll >= kMaxLiveWatchersInAll) {
            *refused = "the server has too many live views open";
            return nullptr;
        }
        // Creates a count of 0 for a new client. Such an entry isn't left behind, as 0 is below
        // the maximum and is raised at once.
        std::size_t& mine = limits.ofClient[client];
        if (mine >= kMaxLiveWatchersPerClient) {
            *refused = "this client has too many live views open";
            return nullptr;
        }
        ++mine;
        ++limits.inAll;
    }
    // The first piece sets the browser's delay before it connects again and carries the whole
    // class, so a page that comes back needs nothing from its earlier stream.
    std::string first = "retry: " + std::to_string(kLiveRetryMs) +
                        "\nevent: class\ndata: " + live::ClassJson(state_, now) + "\n\n";
    auto watcher = std::make_shared<LiveWatcher>(limits, session, client, std::move(first));
    watchers_.push_back(watcher);
    return watcher;
}

// Works in two steps. The watchers are listed under mutex_, then asked about without it, because
// sessionLive may take the class's own mutex; a second lock covers the changes and the hand-over.
void LiveRoom::Tick(live::Clock::time_point now, const std::function<bool(std::uint64_t)>& sessionLive) {
    std::vector<std::shared_ptr<LiveWatcher>> live;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        live = Live();
    }
    // The sessions are the class's, under its own mutex: asked first.
    std::vector<std::shared_ptr<LiveWatcher>> ending;
    for (const auto& watcher : live) {
        if (!sessionLive(watcher->session()) || watcher->Gone()) ending.push_back(watcher);
    }
    std::vector<Job> jobs;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        live::Changes changes;
        live::Advance(state_, now, changes);
        std::string events = Events(changes, now);
        live = Live();
        // A line that begins with a colon is a comment in the event format, which the browser
        // ignores. It goes out on the first tick that finds 15 seconds passed since the last one.
        if (now - lastBeat_ >= kLiveHeartbeat) {
            lastBeat_ = now;
            events += ":\n\n";
        }
        // Streams that end get no news of this tick: they are taken out of `live` before the
        // hand-over and send only what they had waiting.
        for (const auto& watcher : ending) jobs.push_back(watcher->End());
        std::erase_if(live, [&ending](const auto& w) {
            return std::find(ending.begin(), ending.end(), w) != ending.end();
        });
        for (Job& job : Hand(live, events)) jobs.push_back(std::move(job));
    }
    Run(jobs);
}

// A session appears once for each page it has open, so the list can hold duplicates.
std::vector<std::uint64_t> LiveRoom::WatchingSessions() {
    std::vector<std::uint64_t> sessions;
    const std::lock_guard<std::mutex> guard(mutex_);
    for (const auto& watcher : Live()) sessions.push_back(watcher->session());
    return sessions;
}

void LiveRoom::EndAll() {
    std::vector<std::shared_ptr<LiveWatcher>> live;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        live = Live();
    }
    std::vector<Job> jobs;
    jobs.reserve(live.size());
    // Needs no mutex_: each watcher guards its own state, and `live` keeps it in being.
    for (const auto& watcher : live) jobs.push_back(watcher->End());
    Run(jobs);
}

void LiveRoom::DropAll() {
    std::vector<std::shared_ptr<LiveWatcher>> live;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        live = Live();
        // Emptying the list means that later calls find none of these watchers, even while
        // something still holds them.
        watchers_.clear();
    }
    for (const auto& watcher : live) watcher->Drop();
}

std::size_t LiveRoom::Watchers() {
    const std::lock_guard<std::mutex> guard(mutex_);
    return Live().size();
}

}  // namespace server
