/*
 * Keeps a class's listeners in two lists, answers and progress, and hands appended lines to the
 * listeners of one list. Add and Note take the list as a pointer to member, so both kinds share
 * one path. The feed's mutex guards the lists and the id counter, not the calls.
 */
#include "server/answer_feed.h"

#include "server/classroom.h"

namespace server {

namespace {

std::uint64_t Add(LineFeed& feed, std::vector<LineFeed::Entry> LineFeed::*list, LineListener listener) {
    const std::lock_guard<std::mutex> guard(feed.mutex);
    // One counter serves both lists, so an id names a single listener and RemoveLineListener can
    // search both.
    const std::uint64_t id = feed.nextId++;
    (feed.*list).emplace_back(id, std::make_shared<const LineListener>(std::move(listener)));
    return id;
}

// The listeners are copied first and called without the lock, so that one
// may register or remove listeners, and a slow one never holds up a new one.
void Note(LineFeed& feed, std::vector<LineFeed::Entry> LineFeed::*list, std::string_view lines) {
    std::vector<std::shared_ptr<const LineListener>> listeners;
    {
        const std::lock_guard<std::mutex> guard(feed.mutex);
        if ((feed.*list).empty()) return;
        // Shared ownership keeps a listener alive through its call even when it is removed
        // meanwhile; it may thus still be called after RemoveLineListener has returned.
        for (const LineFeed::Entry& entry : feed.*list) listeners.push_back(entry.second);
    }
    for (const auto& listener : listeners) (*listener)(lines);
}

}  // namespace

std::uint64_t AddAnswerListener(Classroom& room, LineListener listener) {
    return Add(room.feed, &LineFeed::answers, std::move(listener));
}

std::uint64_t AddProgressListener(Classroom& room, LineListener listener) {
    return Add(room.feed, &LineFeed::progress, std::move(listener));
}

void RemoveLineListener(Classroom& room, std::uint64_t id) {
    const std::lock_guard<std::mutex> guard(room.feed.mutex);
    const auto matches = [id](const LineFeed::Entry& entry) { return entry.first == id; };
    std::erase_if(room.feed.answers, matches);
    std::erase_if(room.feed.progress, matches);
}

void NoteAnswers(Classroom& room, std::string_view lines) { Note(room.feed, &LineFeed::answers, lines); }

void NoteProgress(Classroom& room, std::string_view lines) { Note(room.feed, &LineFeed::progress, lines); }

}  // namespace server
