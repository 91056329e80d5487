// The figures of the report: per pupil, per operation and per day, counted
// one drill at a time in memory that does not grow with the log.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "report/log_model.h"

namespace report {

struct Tally {
    std::int64_t drills = 0;
    std::int64_t unfinished = 0;
    std::int64_t problems = 0;
    std::int64_t errors = 0;
    // Time is counted over the finished drills with at least one problem, so
    // a drill left at once does not make the pace look slower.
    std::int64_t timedSeconds = 0;
    std::int64_t timedProblems = 0;

    void Add(const DrillFacts& drill);
    void Add(const Tally& other);
};

// Every error is one more answer to the same problem, so the share of right
// answers is problems / (problems + errors). None without any answer.
std::optional<double> Accuracy(const Tally& tally);
std::optional<double> SecondsPerProblem(const Tally& tally);

// The drills of one period: one day, or `ClassFigures::dayWidth` days when a
// log spans too many days to count each one.
struct DayTally {
    std::int64_t day = 0;  // DayNumber of the period's first day: the year 0's first day + a multiple of the width
    Tally tally;
};

struct PupilFigures {
    std::string name;  // code page 437, as in the log
    Tally all;
    std::array<Tally, 7> byOperation;
    std::vector<DayTally> days;  // the periods with drills, in order
    std::array<std::vector<DayTally>, 7> daysByOperation;
    Moment lastStart = 0;
};

// The drills of names past FigureLimits::pupils: in the class's figures, but
// not shown pupil by pupil.
struct OtherPupils {
    Tally all;
    std::size_t names = 0;   // distinct names counted, up to FigureLimits::countedOtherNames
    bool moreNames = false;  // there were more names than that
};

struct ClassFigures {
    std::vector<PupilFigures> pupils;  // sorted by name
    Tally all;                         // every drill, other pupils' included
    OtherPupils others;
    std::int64_t firstDay = 0;  // of all drills; only meaningful with drills
    std::int64_t lastDay = 0;
    std::int64_t dayWidth = 1;  // days per DayTally: a power of two
};

// What FigureCounter keeps at most, whatever the log holds.
struct FigureLimits {
    // Pupils counted one by one: the first names of the log. A class list
    // holds at most 200; a log collects a few more names over the years.
    std::size_t pupils = 500;
    // Periods counted over all pupils and operations (some 100 bytes each in
    // their tree). A school year of a class of 40 needs about 40,000; past
    // the limit, periods of two days are counted, then four... The widest
    // period holds every date, so there are never more than 8 per pupil.
    std::size_t dayTallies = 100000;
    // Names told apart among the other pupils, to say how many there are.
    std::size_t countedOtherNames = 65536;
};

// Counts drills into ClassFigures as they are read.
class FigureCounter {
public:
    static constexpr std::size_t kOtherPupil = static_cast<std::size_t>(-1);

    explicit FigureCounter(const FigureLimits& limits = {}) : limits_(limits) {}

    // Returns the index of the drill's pupil (in the order names first came),
    // or kOtherPupil for a name past the limit.
    std::size_t Add(const Drill& drill);

    // The figures, pupils sorted by name. `sortedPlace[i]` tells where the
    // pupil Add gave index i went. The counter is empty afterwards.
    ClassFigures Finish(std::vector<std::size_t>* sortedPlace = nullptr);

    std::size_t PupilCount() const { return figures_.pupils.size(); }
    std::size_t DayTallyCount() const { return dayTallies_; }
    std::size_t OtherNamesKept() const { return otherNames_.size(); }

private:
    using Periods = std::map<std::int64_t, Tally>;  // by the period's first day
    // Index 0: all the pupil's drills; 1-7: those of one operation.
    using PupilPeriods = std::array<Periods, 8>;

    std::size_t PupilOf(const std::string& name);
    void AddToPeriod(Periods& periods, std::int64_t day, const Drill& drill);
    void WidenPeriods();

    FigureLimits limits_;
    ClassFigures figures_;
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<PupilPeriods> periods_;  // one per pupil
    std::size_t dayTallies_ = 0;
    std::unordered_set<std::uint64_t> otherNames_;  // hashes of the other pupils' names
};

// The figures of a log held whole in memory, with the default limits.
ClassFigures ComputeFigures(const ProgressLog& log);

}  // namespace report
