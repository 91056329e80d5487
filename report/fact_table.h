// The facts of Answers, per pupil: how often each fact was asked, right the
// first time, missed, timed out, how fast, and where it stands now (fluent,
// known but slow, missed), counted a line at a time in memory that does not
// grow with the file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "report/answers_parser.h"
#include "report/log_model.h"

namespace report {

// Where a fact stands after its last three asks (an ask: the problem put to
// the pupil; its retries after a miss belong to it).
enum class FactState {
    kNotAsked,
    kFluent,  // right at the first try within the fluent time in at least 2 of the last 3 asks, none missed
    kSlow,    // known but slow: right in the last 3 asks, but not fluent
    kMissed,  // a wrong answer or a timeout at the first try of one of the last 3 asks
};

struct FactFigures {
    int operation = 0;  // 1-4, from the sign
    std::int16_t first = 0;
    std::int16_t second = 0;
    std::int64_t asked = 0;
    std::int64_t rightFirstTime = 0;
    std::int64_t missed = 0;    // asks whose first try was wrong or timed out
    std::int64_t timedOut = 0;  // of those, the ones that timed out
    // Of the latest right first tries (up to FactLimits::timesKept), in
    // hundredths of a second; none without a right first try.
    std::optional<std::int64_t> medianCentiseconds;
    FactState state = FactState::kNotAsked;
};

// The ranges of an operation's settings: range 1 low/high, range 2 low/high.
using Ranges = std::array<std::int16_t, 4>;

struct PupilFacts {
    std::string name;                // code page 437, as in Answers
    std::vector<FactFigures> facts;  // by operation, first operand, second operand
    std::array<std::optional<Ranges>, 4>
        profileRanges;  // from the pupil's latest drill of each operation in Progress
};

// A fact over the whole class.
struct ClassFact {
    int operation = 0;
    std::int16_t first = 0;
    std::int16_t second = 0;
    std::int64_t missed = 0;
    std::int64_t asked = 0;
    std::int64_t pupilsMissing = 0;  // pupils who missed it at least once
};

struct FactLimits {
    std::size_t pupils = 500;       // names counted one by one, the first of the file
    std::size_t facts = 100000;     // pupil and fact pairs counted
    std::size_t rangeNames = 2000;  // names whose latest settings are kept from Progress
};

// The latest right first tries a fact keeps for its median.
inline constexpr std::size_t kTimesKept = 32;

struct FactData {
    std::int64_t fluentMs = 3000;
    std::vector<PupilFacts> pupils;     // sorted by name
    std::vector<ClassFact> mostMissed;  // the class's most missed facts, at most kMostMissedShown
    std::int64_t lines = 0;
    std::int64_t unreadable = 0;
    std::int64_t answers = 0;         // lines counted
    std::int64_t answersLeftOut = 0;  // of names or facts past the limits
    bool read = false;                // an Answers file was read
};

inline constexpr std::size_t kMostMissedShown = 10;

// Facts to practise: the pupil's facts that are not fluent, most missed
// first, then slowest; at most `count`.
std::vector<const FactFigures*> FactsToPractise(const PupilFacts& pupil, std::size_t count = 10);

// The median as seconds with one decimal ("2.3").
std::string SecondsOfCentiseconds(std::int64_t centiseconds);

// The problem as Answers writes it: "7x8".
std::string ProblemText(int operation, std::int16_t first, std::int16_t second);

class FactCounter : public AnswersSink {
public:
    explicit FactCounter(std::int64_t fluentMs = 3000, const FactLimits& limits = {})
        : fluentMs_(fluentMs), limits_(limits) {}

    void OnAnswer(const AnswerLine& answer) override;
    // A drill of Progress: its settings give the pupil's ranges for the grid.
    void OnDrill(const Drill& drill);

    // The figures; `lines` and `unreadable` are the reader's. Empty afterwards.
    FactData Finish(std::int64_t lines, std::int64_t unreadable);

    std::size_t FactsKept() const { return facts_.size(); }

private:
    struct Counts {
        std::int64_t asked = 0, rightFirstTime = 0, missed = 0, timedOut = 0;
        std::uint8_t recent = 0;       // the last 3 asks' outcomes, 2 bits each, the latest lowest
        std::uint8_t recentCount = 0;  // up to 3
        std::uint8_t timesNext = 0, timesCount = 0;
        std::array<std::uint16_t, kTimesKept> times{};  // centiseconds, a ring
    };
    struct LatestSettings {
        std::array<std::optional<Ranges>, 4> ranges;
        std::array<Moment, 4> at{};
    };

    std::int64_t fluentMs_;
    FactLimits limits_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::uint32_t> index_;
    std::unordered_map<std::uint64_t, Counts> facts_;
    std::unordered_map<std::string, LatestSettings> settings_;
    std::int64_t answers_ = 0;
    std::int64_t leftOut_ = 0;
};

}  // namespace report
