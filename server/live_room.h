// A class's live view while the server runs: the pupils at work
// (server/live_class.h) and the teachers' pages that watch them, each an
// answer that never ends, of server-sent events (text/event-stream). An
// event is made once and handed to every watcher; a watcher costs no thread:
// its connection's next piece waits here until there is something to send,
// and whoever brings the news (a post's thread, the tick) hands it on. What a
// watcher has not taken yet is bounded: a watcher that falls that far behind
// is cut off (its page connects again and starts afresh).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/http_types.h"
#include "server/live_class.h"

namespace server {

// Watchers at once: of one class, of one teacher's session, of one client
// over every class, and in all.
constexpr std::size_t kMaxLiveWatchersPerClass = 16;
constexpr std::size_t kMaxLiveWatchersPerSession = 4;
constexpr std::size_t kMaxLiveWatchersPerClient = 128;
constexpr std::size_t kMaxLiveWatchersInAll = 2000;
// Events a watcher has not taken yet, at most (some 1,000 pupils' rows).
constexpr std::size_t kMaxLiveQueuedBytes = 256 * 1024;
// A comment this often keeps proxies and the browser from taking a quiet
// stream for a dead one.
constexpr auto kLiveHeartbeat = std::chrono::seconds(15);
// Time-made changes (help for a silent pupil, fading rows) are looked for
// this often.
constexpr auto kLiveTick = std::chrono::seconds(1);
// The browser waits this long before it connects again after a dropped stream.
constexpr int kLiveRetryMs = 2000;

// The watchers of every class together, per client and in all.
struct LiveLimits {
    std::mutex mutex;
    std::size_t inAll = 0;
    std::unordered_map<std::string, std::size_t> ofClient;
};

class LiveWatcher;
struct Classroom;

// The class's live view hears the lines appended to its Answers and Progress
// (server/answer_feed.h): made with the class.
void ListenLive(Classroom& room);

class LiveRoom {
public:
    LiveRoom() = default;
    LiveRoom(const LiveRoom&) = delete;
    LiveRoom& operator=(const LiveRoom&) = delete;

    // Lines the class's pages appended (server/live_class.h), handed on to
    // the watchers at once.
    void NoteAnswers(std::string_view lines, const live::TotalOf& totalOf, live::Clock::time_point now);
    void NoteProgress(std::string_view lines, const live::TotalOf& totalOf, live::Clock::time_point now);

    // A new watcher for the teacher's session `session` of client `client`:
    // the stream to answer with, which starts with every pupil; null, with
    // the reason in `refused`, when a limit is reached.
    std::shared_ptr<BodyStream> Watch(LiveLimits& limits, std::uint64_t session, const std::string& client,
                                      live::Clock::time_point now, std::string* refused);

    // Every second: time-made changes and heart-beats go out; the streams of
    // sessions that ended (`sessionLive` false) and of clients gone end.
    void Tick(live::Clock::time_point now, const std::function<bool(std::uint64_t)>& sessionLive);
    // The sessions watching now (each kept in use while it watches).
    std::vector<std::uint64_t> WatchingSessions();

    // Ends every stream, each after what it has waiting (the server stops,
    // the class is let go).
    void EndAll();
    // Lets go of every stream's waiting piece without sending it: once the
    // connections' threads have stopped.
    void DropAll();

    std::size_t Watchers();

private:
    // With mutex_ held: the watchers still there.
    std::vector<std::shared_ptr<LiveWatcher>> Live();
    std::string Events(const live::Changes& changes, live::Clock::time_point now) const;

    std::mutex mutex_;
    live::ClassState state_;
    std::vector<std::weak_ptr<LiveWatcher>> watchers_;
    live::Clock::time_point lastBeat_{};
};

}  // namespace server
