// What a class's live view hears: the lines just appended to its Answers and
// its Progress. After each append the route hands the lines written to the
// class's listeners; with none registered nothing happens. A listener runs on
// the thread that wrote the lines, once they are on the disk, outside every
// lock of the class: it must be quick (copy what it needs, post the rest)
// and may add or remove listeners itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

struct Classroom;

// Whole lines, each ending in CR LF, as they were appended.
using LineListener = std::function<void(std::string_view lines)>;

// The listeners of one class (held by its Classroom).
struct LineFeed {
    using Entry = std::pair<std::uint64_t, std::shared_ptr<const LineListener>>;
    std::mutex mutex;  // guards the three below; held only to change or copy the lists
    std::uint64_t nextId = 1;
    std::vector<Entry> answers;
    std::vector<Entry> progress;
};

// Registers a listener for the class's new Answers lines, or its new
// Progress lines (a drill's start and finish); the id removes it.
std::uint64_t AddAnswerListener(Classroom& room, LineListener listener);
std::uint64_t AddProgressListener(Classroom& room, LineListener listener);
// Removes a listener of either kind; an id not registered is ignored.
void RemoveLineListener(Classroom& room, std::uint64_t id);

// Hands lines appended to Answers, or to Progress, to their listeners.
void NoteAnswers(Classroom& room, std::string_view lines);
void NoteProgress(Classroom& room, std::string_view lines);

}  // namespace server
