// Reading "Progress": each drill leaves a start line, a finish line and an
// empty line. Lines that fit neither form are skipped and kept with a reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "report/log_model.h"

namespace report {

struct StartLine {
    std::string pupil;
    int operation = 0;  // 1-7
    std::optional<Settings> settings;
    Date date;
    ClockTime time;
};

struct FinishLine {
    int problems = 0;
    ClockTime time;
    int errors = 0;
    std::int64_t elapsedSeconds = 0;  // as the elapsed-time text says
};

struct LineReading {
    enum class Kind { kBlank, kStart, kFinish, kUnreadable };
    Kind kind = Kind::kBlank;
    StartLine start;
    FinishLine finish;
    std::string reason;  // for kUnreadable
};

// One line without its line end.
LineReading ReadLine(std::string_view line);

// The elapsed-time text of a finish line ("7 sec", "1:05", "1:02:05") in seconds.
std::optional<std::int64_t> ParseElapsedText(std::string_view text);

// The whole file: lines end in CR LF or LF; a start line pairs with the next
// finish line; a start line followed by another start line or the end of the
// file is a drill that was cut off.
ProgressLog ParseLog(std::string_view text);

}  // namespace report
