// The live view of a class at work: every pupil drilling now, kept in memory
// from the Answers lines and Progress lines the class's pages send, for the
// teacher's live page. It holds a bounded number of pupils with bounded
// texts, whatever is sent; it reads no clock of its own (every step is told
// the time), so its rules can be followed step by step.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::live {

using Clock = std::chrono::steady_clock;

// Pupils kept at once in a class: a new one past this takes the place of the
// one quiet longest.
constexpr std::size_t kMaxPupils = 100;
// The facts whose misses are counted for one pupil's drill: the ones missed
// last (a fact missed three times is a fact missed lately).
constexpr std::size_t kMaxFacts = 32;
// A problem as "7x8": two operands of at most 6 characters and the sign.
constexpr std::size_t kMaxFactBytes = 13;
// Sign-on keeps the first 30 characters of a name typed.
constexpr std::size_t kMaxNameBytes = 30;
// A pupil needs help: the same fact missed this often in the drill, or no
// answer for this long while a problem is asked.
constexpr int kHelpMisses = 3;
constexpr auto kHelpSilence = std::chrono::seconds(30);
// A pupil silent this long has left the drill (a page closed without a word).
constexpr auto kLeftAfter = std::chrono::minutes(5);
// A pupil who finished or left is shown as such this long, then goes.
constexpr auto kFadeAfter = std::chrono::minutes(1);
// A finish line whose drill's last answers are still on their way waits this
// long for them.
constexpr auto kFinishWait = std::chrono::seconds(10);

enum class Phase { kDrilling, kFinished, kLeft };
enum class Help { kNone, kMisses, kSilence };

struct Pupil {
    std::uint64_t id = 0;  // the page's key for the pupil's row
    std::string name;      // code page 437 bytes, as Progress has them
    int drill = 0;         // 1-7
    int total = 0;         // the drill's problems; 0 when not known
    int done = 0;          // right answers
    int errors = 0;        // wrong answers and timeouts
    std::string lastMissed;
    Clock::time_point lastAnswer;  // or the drill's start, before the first answer
    bool answered = false;         // an answer came in this drill
    Phase phase = Phase::kDrilling;
    Clock::time_point ended;  // when it finished or left
    // The facts missed in this drill and how often.
    std::vector<std::pair<std::string, int>> misses;
    // The last verdict was a miss of a fact missed kHelpMisses times or more.
    bool stuck = false;
    Help shownHelp = Help::kNone;  // as last handed out
};

// A finish line that named no pupil yet: its counts, and when it came.
struct WaitingFinish {
    int problems = 0;
    int errors = 0;
    Clock::time_point at;
};

struct ClassState {
    std::vector<Pupil> pupils;
    std::vector<WaitingFinish> finishes;
    std::uint64_t nextId = 1;
};

// What a step changed: the pupils to show anew, and those gone.
struct Changes {
    std::vector<std::uint64_t> changed;
    std::vector<std::uint64_t> gone;
    bool Empty() const { return changed.empty() && gone.empty(); }
};

// The problems of drill `drill` (1-7) of the pupil `name` by the class's
// list; 0 when the list does not say.
using TotalOf = std::function<int(std::string_view name, int drill)>;

// Answers lines (TAB-separated, CR LF or LF), as appended to Answers.
// Lines of another form are passed over.
void NoteAnswers(ClassState& state, std::string_view lines, Clock::time_point now, const TotalOf& totalOf,
                 Changes& changes);
// Progress lines: a start line begins a pupil's drill; a finish line ends the
// drilling pupil whose counts it gives.
void NoteProgress(ClassState& state, std::string_view lines, Clock::time_point now, const TotalOf& totalOf,
                  Changes& changes);
// What time alone changes: help for a silent pupil, a pupil who left, rows
// that fade out, finish lines that waited long enough.
void Advance(ClassState& state, Clock::time_point now, Changes& changes);

Help HelpOf(const Pupil& pupil, Clock::time_point now);
const Pupil* FindPupil(const ClassState& state, std::uint64_t id);

// The pupil as the page takes it, one JSON object (the name in UTF-8):
// {"id":1,"name":"ANNA","drill":3,"done":12,"total":20,"errors":2,
//  "missed":"7x8","ago":1500,"answered":true,"help":"misses","phase":"drilling"}
// "ago" is the milliseconds since the last answer (or the start).
std::string PupilJson(const Pupil& pupil, Clock::time_point now);
// Every pupil: {"pupils":[...]}.
std::string ClassJson(const ClassState& state, Clock::time_point now);

}  // namespace server::live
