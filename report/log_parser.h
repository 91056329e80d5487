// Reading "Progress": each drill leaves a start line, a finish line and an
// empty line. Lines that fit neither form are skipped and kept with a reason.
// The log is read piece by piece (LogReader), so that its size does not
// matter: a report keeps only what it shows.
#pragma once

#include <cstddef>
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

// The programs write lines of at most 255 characters. A longer line is kept
// up to this length, then skipped as too long, so a damaged or hostile log
// costs no more memory than a sound one.
inline constexpr std::size_t kMaxLineBytes = 1024;

// What a LogReader found, handed on as soon as it is known.
struct LogSink {
    virtual ~LogSink() = default;
    // A drill, once its finish line, the next start line or the end of the
    // log has been read: so drills come in the order of their start lines.
    virtual void OnDrill(const Drill& drill) = 0;
    virtual void OnSkipped(const SkippedLine& line) = 0;  // in line order
};

// The log fed in pieces of any size, split anywhere: lines end in CR LF or
// LF; a start line pairs with the next finish line; a start line followed by
// another start line or the end of the log is a drill that was cut off. It
// holds one line of at most kMaxLineBytes and one drill.
class LogReader {
public:
    explicit LogReader(LogSink& sink) : sink_(sink) {}
    void Feed(std::string_view bytes);
    // The end of the log: a last line without a line end is read, and a drill
    // still waiting for its finish line is handed on as cut off.
    void Finish();
    std::int64_t LineCount() const { return lineCount_; }

private:
    void AddToLine(std::string_view bytes);
    void TakeLine(std::string_view line, bool tooLong);

    LogSink& sink_;
    std::string line_;  // the start of a line whose end is still to come
    bool lineTooLong_ = false;
    std::optional<Drill> open_;  // the drill whose finish line is due
    std::int64_t lineCount_ = 0;
};

// A whole log held in memory, for small texts: the same reading as LogReader.
ProgressLog ParseLog(std::string_view text);

}  // namespace report
