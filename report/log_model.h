// What numbo-report reads from "Progress": the drills and the lines it could
// not use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace report {

// The drills of the menu, in menu order; index 0 is drill 1.
inline constexpr std::array<const char*, 7> kOperationNames = {"Addition",    "Subtraction",   "Multiplication",
                                                               "Division",    "Add/Sub Mixed", "Mult/Div Mixed",
                                                               "All Mixed Up"};

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
};

struct ClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// A moment as seconds since 1970-01-01 0:00:00 of the classroom clock (no
// time zone); whole days divide it into calendar days.
using Moment = std::int64_t;

std::int64_t DayNumber(const Date& date);  // days since 1970-01-01
Date DateOfDay(std::int64_t dayNumber);
Moment MomentOf(const Date& date, const ClockTime& time);
std::int64_t DayOfMoment(Moment moment);  // the DayNumber it falls on

// The eight settings of an operation as the start line gives them:
// range 1 low and high, range 2 low and high, total, order, timer, sound.
using Settings = std::array<std::int16_t, 8>;

// A drill as the log tells it, but for the pupil's name.
struct DrillFacts {
    int operation = 0;                 // 1-7
    std::optional<Settings> settings;  // drills 1-4 only
    Date startDate;
    ClockTime startTime;
    std::int64_t startLine = 0;  // line number in the file, from 1

    bool finished = false;  // a finish line followed the start line
    ClockTime finishTime;
    int problems = 0;
    int errors = 0;
    std::int64_t elapsedSeconds = 0;  // from the two clock readings

    Moment Start() const { return MomentOf(startDate, startTime); }
    Moment Finish() const { return Start() + elapsedSeconds; }
};

struct Drill : DrillFacts {
    std::string pupil;  // as written, code page 437 bytes
};

struct SkippedLine {
    std::int64_t number = 0;  // from 1
    std::string reason;
    std::string text;  // code page 437 bytes
};

// A whole log held in memory: for small texts (tests, the fuzzer). Reports
// read the log piece by piece instead (LogReader, ReportReader, CsvStream).
struct ProgressLog {
    std::vector<Drill> drills;  // in the order of their start lines
    std::vector<SkippedLine> skipped;
    std::int64_t lineCount = 0;
};

}  // namespace report
