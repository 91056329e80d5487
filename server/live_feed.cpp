/*
 * Carries the lines appended to a class's feeds into its live view, and runs the upkeep of the
 * live views of all served classes. A feed's listener calls LiveNoteAnswers or LiveNoteProgress,
 * which pass the lines to room.live with a lookup that reads a pupil's totals from the class's
 * folder when asked. TickLive, EndLive and DropLive each walk the list that Rooms gathers. The
 * school's mutex is held only while that list is made; its shared pointers keep the rooms alive
 * afterwards.
 */
#include "server/live_feed.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "folder/names.h"
#include "folder/read.h"
#include "profile/roster_file.h"
#include "profile/student_record.h"
#include "server/answer_feed.h"

namespace server {

namespace {

// Captures the folder number by value, so the lookup holds no reference to the room.
live::TotalOf TotalsOf(const Classroom& room) {
    const int folder = room.folder;
    return [folder](std::string_view name, int drill) { return ListedTotal(folder, name, drill); };
}

// Every class served, and those let go that answers still hold.
std::vector<std::shared_ptr<Classroom>> Rooms(ClassDirectory& classes,
                                              std::vector<std::shared_ptr<Classroom>>* gone) {
    std::vector<std::shared_ptr<Classroom>> rooms;
    if (classes.only) rooms.push_back(classes.only);
    if (classes.school) {
        SchoolClasses& school = *classes.school;
        const std::lock_guard<std::mutex> guard(school.mutex);
        // Each pointer aims at the room but shares ownership of the whole open entry, so the entry
        // can't be destroyed while a caller still works on its room.
        for (const auto& [name, open] : school.open) rooms.emplace_back(open, &open->room);
        if (gone != nullptr) {
            for (const auto& retired : school.retired) {
                // The lock yields null once the last holder of a retired class has let go, and
                // such a class is passed over.
                if (auto open = retired.lock()) gone->emplace_back(open, &open->room);
            }
        }
    }
    return rooms;
}

}  // namespace

void ListenLive(Classroom& room) {
    // The class owns its feed: the listeners go with it.
    Classroom* const at = &room;
    AddAnswerListener(room, [at](std::string_view lines) { LiveNoteAnswers(*at, lines); });
    AddProgressListener(room, [at](std::string_view lines) { LiveNoteProgress(*at, lines); });
}

void LiveNoteAnswers(Classroom& room, std::string_view lines) {
    room.live.NoteAnswers(lines, TotalsOf(room), live::Clock::now());
}

void LiveNoteProgress(Classroom& room, std::string_view lines) {
    room.live.NoteProgress(lines, TotalsOf(room), live::Clock::now());
}

int ListedTotal(int folder, std::string_view name, int drill) {
    std::string bytes;
    const std::size_t most = profile::kRecordSize * static_cast<std::size_t>(profile::kRosterCapacity);
    if (folder::ReadFile(folder, folder::FindName(folder, profile::kRosterFileName), most + profile::kRecordSize,
                         &bytes)) {
        return 0;
    }
    // Stops at kRosterCapacity records even when the bytes read hold one more, and leaves out a
    // last record that is cut short.
    for (std::size_t at = 0; at + profile::kRecordSize <= bytes.size() && at < most; at += profile::kRecordSize) {
        profile::RecordBytes record;
        std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, record.size(), record.begin());
        const profile::StudentRecord pupil = profile::DecodeRecord(record);
        if (pupil.name != name) continue;
        const auto total = [&pupil](int operation) { return int{pupil.profile[operation - 1].total}; };
        switch (drill) {
            case 1:
            case 2:
            case 3:
            case 4: return total(drill);
            // The mixed drills take the whole-number average of their operations' totals: 10 and
            // 15 give 12.
            case 5: return (total(1) + total(2)) / 2;
            case 6: return (total(3) + total(4)) / 2;
            case 7: return (total(1) + total(2) + total(3) + total(4)) / 4;
            default: return 0;
        }
    }
    return 0;
}

void TickLive(ClassDirectory& classes) {
    std::vector<std::shared_ptr<Classroom>> gone;
    const auto now = live::Clock::now();
    for (const auto& room : Rooms(classes, &gone)) {
        if (room->live.Watchers() == 0) {
            // Without watchers the state must still move on with time. The answer true ends
            // nobody, so a page that joins after the count is left alone until the next tick.
            room->live.Tick(now, [](std::uint64_t) { return true; });
            continue;
        }
        // A session that watches is in use: the teacher is at the page.
        std::vector<std::uint64_t> watching = room->live.WatchingSessions();
        {
            // Released before Tick, whose callback locks the same mutex for each session it asks
            // about; holding it across the call would lock it twice in one thread.
            const std::lock_guard<std::mutex> guard(room->mutex);
            for (Session& s : room->sessions.live) {
                if (std::find(watching.begin(), watching.end(), s.id) != watching.end()) s.lastUsed = now;
            }
        }
        room->live.Tick(now, [&room](std::uint64_t session) {
            const std::lock_guard<std::mutex> guard(room->mutex);
            return SessionLive(room->sessions, session);
        });
    }
    // Done at every tick for as long as a retired class is held; ending a stream again only sets
    // the same flag.
    for (const auto& room : gone) room->live.EndAll();
}

void EndLive(ClassDirectory& classes) {
    std::vector<std::shared_ptr<Classroom>> gone;
    for (const auto& room : Rooms(classes, &gone)) room->live.EndAll();
    for (const auto& room : gone) room->live.EndAll();
}

void DropLive(ClassDirectory& classes) {
    std::vector<std::shared_ptr<Classroom>> gone;
    for (const auto& room : Rooms(classes, &gone)) room->live.DropAll();
    for (const auto& room : gone) room->live.DropAll();
}

}  // namespace server
