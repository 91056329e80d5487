// The figures of the report: per pupil, per operation and per day.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/log_model.h"

namespace report {

struct Tally {
    int drills = 0;
    int unfinished = 0;
    std::int64_t problems = 0;
    std::int64_t errors = 0;
    // Time is counted over the finished drills with at least one problem, so
    // a drill left at once does not make the pace look slower.
    std::int64_t timedSeconds = 0;
    std::int64_t timedProblems = 0;

    void Add(const Drill& drill);
};

// Every error is one more answer to the same problem, so the share of right
// answers is problems / (problems + errors). None without any answer.
std::optional<double> Accuracy(const Tally& tally);
std::optional<double> SecondsPerProblem(const Tally& tally);

struct DayTally {
    std::int64_t day = 0;  // DayNumber of the drills' start date
    Tally tally;
};

struct PupilFigures {
    std::string name;  // code page 437, as in the log
    Tally all;
    std::array<Tally, 7> byOperation;
    std::vector<DayTally> days;  // the days with drills, in order
    std::array<std::vector<DayTally>, 7> daysByOperation;
    std::vector<std::size_t> drills;  // indexes into the log's drills, in log order
    Moment lastStart = 0;
};

struct ClassFigures {
    std::vector<PupilFigures> pupils;  // sorted by name
    Tally all;
    std::int64_t firstDay = 0;  // of all drills; only meaningful with drills
    std::int64_t lastDay = 0;
};

ClassFigures ComputeFigures(const ProgressLog& log);

}  // namespace report
