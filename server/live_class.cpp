/*
 * Follows pupils' drills from two streams of text lines: NoteAnswers counts right and wrong
 * answers, NoteProgress starts and ends drills, and Advance applies what time alone does. All
 * three change the caller's ClassState, collect the ids of altered rows in Changes and then settle
 * the help shown. A finish line may come before the answers it counts, so it is matched to a pupil
 * by its counts and waits in `finishes` when none fits yet. PupilJson and ClassJson only read the
 * state.
 */
#include "server/live_class.h"

#include <algorithm>
#include <cstdio>

#include "cp437/cp437.h"
#include "report/answers_parser.h"
#include "report/log_parser.h"

namespace server::live {

namespace {

// Each line of `lines` without its line end; lines too long for any program
// to have written are passed over.
template <class F>
void ForEachLine(std::string_view lines, F take) {
    // The last line counts even without a newline, and empty lines are skipped: "a", an empty line
    // and "b" give two calls. A `return` inside `take` ends that line only, not the loop.
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        std::string_view line = lines.substr(0, end);
        lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.size() <= report::kMaxLineBytes) take(line);
    }
}

Pupil* Find(ClassState& state, std::string_view name) {
    for (Pupil& p : state.pupils) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

// The pupil of that name, made when new; a full class makes room by letting
// go the pupil that finished longest ago, or else the one quiet longest.
Pupil& FindOrAdd(ClassState& state, std::string_view name, Clock::time_point now, Changes& changes) {
    if (Pupil* p = Find(state, name)) return *p;
    if (state.pupils.size() >= kMaxPupils) {
        auto quietest =
            std::min_element(state.pupils.begin(), state.pupils.end(), [](const Pupil& a, const Pupil& b) {
                // Pupils no longer drilling sort first, then the earliest time: one who finished
                // at 10:05 is let go before one drilling in silence since 10:00.
                const bool aDone = a.phase != Phase::kDrilling, bDone = b.phase != Phase::kDrilling;
                if (aDone != bDone) return aDone;
                return (aDone ? a.ended : a.lastAnswer) < (bDone ? b.ended : b.lastAnswer);
            });
        changes.gone.push_back(quietest->id);
        state.pupils.erase(quietest);
    }
    Pupil& p = state.pupils.emplace_back();
    // Ids only count up, so a pupil who faded out and comes back under the same name gets a new
    // id.
    p.id = state.nextId++;
    p.name = std::string(name);
    p.lastAnswer = now;
    return p;
}

// Name, id and shownHelp survive, so the pupil keeps the row. The silence limits run from
// lastAnswer, here the start. With a total of 0 the drill cannot end by its count.
void StartDrill(Pupil& p, int drill, int total, Clock::time_point now) {
    p.drill = drill;
    p.total = std::max(total, 0);
    p.done = 0;
    p.errors = 0;
    p.lastMissed.clear();
    p.lastAnswer = now;
    p.answered = false;
    p.phase = Phase::kDrilling;
    p.misses.clear();
    p.stuck = false;
}

void Finish(Pupil& p, Clock::time_point now) {
    p.phase = Phase::kFinished;
    p.ended = now;
    p.stuck = false;
}

// A finish line that waited for this pupil's answers: its counts are the
// pupil's now. It is the pupil's also when the drill ended by its total
// meanwhile, and then waits for no one else.
void MatchWaitingFinish(ClassState& state, Pupil& p, Clock::time_point now) {
    if (p.phase == Phase::kLeft) return;
    const auto it = std::find_if(state.finishes.begin(), state.finishes.end(), [&p](const WaitingFinish& f) {
        return f.problems == p.done && f.errors == p.errors;
    });
    if (it == state.finishes.end()) return;
    // A finish of 20 problems and 3 errors that came while the pupil stood at 19 and 3 is met by
    // the 20th right answer. It is erased also when the drill already ended by its total, or it
    // could end another pupil's drill later.
    state.finishes.erase(it);
    if (p.phase == Phase::kDrilling) Finish(p, now);
}

std::string FactText(const report::AnswerLine& a) {
    return std::to_string(a.first) + a.sign + std::to_string(a.second);
}

void CountMiss(Pupil& p, const std::string& fact) {
    auto it = std::find_if(p.misses.begin(), p.misses.end(), [&fact](const auto& m) { return m.first == fact; });
    if (it == p.misses.end()) {
        // The front is the fact that entered the list first; a repeated miss does not move it.
        // `it` is set again after the insertion because erase and emplace_back can invalidate it.
        if (p.misses.size() >= kMaxFacts) p.misses.erase(p.misses.begin());
        p.misses.emplace_back(fact, 0);
        it = p.misses.end() - 1;
    }
    ++it->second;
    // Set anew at each miss: true once 7x8 is missed three times, false after a first miss of 6x9,
    // and true again at the fourth miss of 7x8.
    p.stuck = it->second >= kHelpMisses;
}

void Note(Changes& changes, std::uint64_t id) {
    if (std::find(changes.changed.begin(), changes.changed.end(), id) == changes.changed.end()) {
        changes.changed.push_back(id);
    }
}

// The help shown is the help handed out with the changes.
void SettleHelp(ClassState& state, Clock::time_point now, const Changes& changes) {
    // Must follow the last Note of a step. Advance finds changed help by comparing with shownHelp,
    // so a value stored for an id not in `changed` would hide that change.
    for (Pupil& p : state.pupils) {
        if (std::find(changes.changed.begin(), changes.changed.end(), p.id) != changes.changed.end()) {
            p.shownHelp = HelpOf(p, now);
        }
    }
}

void JsonText(std::string& out, std::string_view utf8) {
    out += '"';
    for (const char c : utf8) {
        // Unsigned, or UTF-8 bytes above 127 would be negative where char is signed and be escaped
        // as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

const char* HelpName(Help help) {
    switch (help) {
        case Help::kMisses: return "misses";
        case Help::kSilence: return "silence";
        case Help::kNone: break;
    }
    return "";
}

const char* PhaseName(Phase phase) {
    switch (phase) {
        case Phase::kFinished: return "finished";
        case Phase::kLeft: return "left";
        case Phase::kDrilling: break;
    }
    return "drilling";
}

}  // namespace

void NoteAnswers(ClassState& state, std::string_view lines, Clock::time_point now, const TotalOf& totalOf,
                 Changes& changes) {
    ForEachLine(lines, [&](std::string_view line) {
        const auto a = report::ReadAnswerLine(line);
        if (!a || a->pupil.size() > kMaxNameBytes) return;
        const std::string fact = FactText(*a);
        // Both length checks stand before FindOrAdd, so a line passed over neither adds a pupil
        // nor pushes one out.
        if (fact.size() > kMaxFactBytes) return;
        Pupil& p = FindOrAdd(state, a->pupil, now, changes);
        // An answer of a drill whose start line was not seen (the server
        // started meanwhile, or the pupil began another drill).
        if (p.phase != Phase::kDrilling || p.drill != a->drill) {
            StartDrill(p, a->drill, totalOf ? totalOf(p.name, a->drill) : 0, now);
        }
        p.lastAnswer = now;
        p.answered = true;
        if (a->verdict == report::AnswerVerdict::kRight) {
            ++p.done;
            p.stuck = false;
            if (p.total > 0 && p.done >= p.total) Finish(p, now);
        } else {
            ++p.errors;
            p.lastMissed = fact;
            CountMiss(p, fact);
        }
        MatchWaitingFinish(state, p, now);
        Note(changes, p.id);
    });
    SettleHelp(state, now, changes);
}

void NoteProgress(ClassState& state, std::string_view lines, Clock::time_point now, const TotalOf& totalOf,
                  Changes& changes) {
    ForEachLine(lines, [&](std::string_view line) {
        const report::LineReading reading = report::ReadLine(line);
        if (reading.kind == report::LineReading::Kind::kStart) {
            const report::StartLine& start = reading.start;
            if (start.pupil.empty() || start.pupil.size() > kMaxNameBytes) return;
            const int total = start.settings ? (*start.settings)[4]
                              : totalOf      ? totalOf(start.pupil, start.operation)
                                             : 0;
            Pupil& p = FindOrAdd(state, start.pupil, now, changes);
            StartDrill(p, start.operation, total, now);
            Note(changes, p.id);
        } else if (reading.kind == report::LineReading::Kind::kFinish) {
            // The line names no pupil: it is the drilling pupil with its
            // counts, the one who answered last if several have them.
            Pupil* found = nullptr;
            for (Pupil& p : state.pupils) {
                // With two drilling pupils at 20 right and 2 wrong, the one whose last answer is
                // later is taken.
                if (p.phase == Phase::kDrilling && p.done == reading.finish.problems &&
                    p.errors == reading.finish.errors && (found == nullptr || p.lastAnswer > found->lastAnswer)) {
                    found = &p;
                }
            }
            if (found != nullptr) {
                Finish(*found, now);
                Note(changes, found->id);
                return;
            }
            // The line of a drill that ended by its total a moment ago.
            for (const Pupil& p : state.pupils) {
                // Without this check the line would wait, and could end the drill of another pupil
                // who reaches the same counts meanwhile.
                if (p.phase == Phase::kFinished && now - p.ended < kFinishWait && p.done == reading.finish.problems &&
                    p.errors == reading.finish.errors) {
                    return;
                }
            }
            if (state.finishes.size() >= kMaxPupils) state.finishes.erase(state.finishes.begin());
            state.finishes.push_back({reading.finish.problems, reading.finish.errors, now});
        }
    });
    SettleHelp(state, now, changes);
}

void Advance(ClassState& state, Clock::time_point now, Changes& changes) {
    std::erase_if(state.finishes, [now](const WaitingFinish& f) { return now - f.at >= kFinishWait; });
    for (Pupil& p : state.pupils) {
        // A pupil silent since 10:00 is marked as left by the first step at or after 10:05.
        // `ended` is that step's time, so the row fades a minute later, not in the same step.
        if (p.phase == Phase::kDrilling && now - p.lastAnswer >= kLeftAfter) {
            p.phase = Phase::kLeft;
            p.ended = now;
            Note(changes, p.id);
        }
        if (p.phase != Phase::kDrilling && now - p.ended >= kFadeAfter) {
            changes.gone.push_back(p.id);
            // An id that is gone must not also be listed as changed. The test above and the
            // erase_if below must stay alike, or the ids reported and the rows removed would
            // differ.
            std::erase(changes.changed, p.id);
        } else if (HelpOf(p, now) != p.shownHelp) {
            // Reached, for example, when silence passes 30 seconds. SettleHelp then stores the new
            // help, so the next step does not report it again.
            Note(changes, p.id);
        }
    }
    std::erase_if(state.pupils,
                  [now](const Pupil& p) { return p.phase != Phase::kDrilling && now - p.ended >= kFadeAfter; });
    SettleHelp(state, now, changes);
}

Help HelpOf(const Pupil& pupil, Clock::time_point now) {
    if (pupil.phase != Phase::kDrilling) return Help::kNone;
    // Misses outrank silence: a stuck pupil quiet for 40 seconds still gets kMisses.
    if (pupil.stuck) return Help::kMisses;
    if (now - pupil.lastAnswer >= kHelpSilence) return Help::kSilence;
    return Help::kNone;
}

// The pointer leads into the vector, so it holds only until pupils are added or removed; an id
// that has gone gives null.
const Pupil* FindPupil(const ClassState& state, std::uint64_t id) {
    for (const Pupil& p : state.pupils) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

std::string PupilJson(const Pupil& p, Clock::time_point now) {
    const auto ago = std::chrono::duration_cast<std::chrono::milliseconds>(now - p.lastAnswer).count();
    std::string out = "{\"id\":" + std::to_string(p.id) + ",\"name\":";
    JsonText(out, pc::cp437::ToUtf8(p.name));
    out += ",\"drill\":" + std::to_string(p.drill) + ",\"done\":" + std::to_string(p.done) +
           ",\"total\":" + std::to_string(p.total) + ",\"errors\":" + std::to_string(p.errors) + ",\"missed\":";
    JsonText(out, p.lastMissed);
    // The clamp keeps "ago" from going below 0 should `now` be earlier than lastAnswer. The help
    // is worked out for `now`, so it can be newer than shownHelp.
    out += ",\"ago\":" + std::to_string(std::max<long long>(ago, 0)) +
           ",\"answered\":" + (p.answered ? "true" : "false") + ",\"help\":\"" + HelpName(HelpOf(p, now)) +
           "\",\"phase\":\"" + PhaseName(p.phase) + "\"}";
    return out;
}

std::string ClassJson(const ClassState& state, Clock::time_point now) {
    std::string out = "{\"pupils\":[";
    for (std::size_t i = 0; i < state.pupils.size(); ++i) {
        if (i > 0) out += ',';
        out += PupilJson(state.pupils[i], now);
    }
    out += "]}";
    return out;
}

}  // namespace server::live
