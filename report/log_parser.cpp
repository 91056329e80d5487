/*
 * Turns the bytes of a log into drills and skipped lines. LogReader cuts the bytes into lines,
 * ReadLine sorts each line into blank, start, finish or unreadable, and TakeLine pairs starts with
 * finishes through open_ before handing the results to the sink. The line readers work through a
 * Cursor that eats the text from the left, and report failure by an empty optional or a reason
 * instead of throwing. Finish has to follow the last Feed, or an unended last line and a drill
 * still in open_ are not handed on.
 */
#include "report/log_parser.h"

#include <cstdint>

#include "calendar/calendar.h"

namespace report {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A left-to-right reader over one line's text.
struct Cursor {
    // What is still unread. A successful step shortens this view, and the text it points into must
    // outlive the cursor.
    std::string_view rest;

    bool Literal(std::string_view word) {
        // substr stops at the end of the text, so a rest shorter than the word simply compares
        // unequal and stays as it was.
        if (rest.substr(0, word.size()) != word) return false;
        rest.remove_prefix(word.size());
        return true;
    }
    // One or more blanks: the log pads some numbers, so runs of blanks vary.
    bool Blanks() {
        std::size_t n = 0;
        while (n < rest.size() && IsBlank(rest[n])) ++n;
        rest.remove_prefix(n);
        return n > 0;
    }
    // Decimal digits, at least `minDigits` and at most `maxDigits`.
    std::optional<std::int64_t> Digits(std::size_t minDigits, std::size_t maxDigits) {
        std::size_t n = 0;
        std::int64_t value = 0;
        while (n < rest.size() && IsDigit(rest[n])) {
            // A run of digits longer than allowed fails as a whole instead of being split: with at
            // most 2 digits, "123" is refused, not read as 12 with "3" left over. The limit also
            // keeps value from overflowing, as callers ask for 6 digits at most.
            if (n == maxDigits) return std::nullopt;
            value = value * 10 + (rest[n] - '0');
            ++n;
        }
        if (n < minDigits) return std::nullopt;
        rest.remove_prefix(n);
        return value;
    }
    std::optional<std::int64_t> Signed(std::size_t maxDigits) {
        // The minus sign is consumed even when no digits follow, so after a failure the cursor is
        // not back where it began. The callers here give up on the line at that point.
        const bool negative = Literal("-");
        const auto value = Digits(1, maxDigits);
        if (!value) return std::nullopt;
        return negative ? -*value : *value;
    }
    bool AtEnd() const { return rest.empty(); }
};

// The hour may have one digit, but minutes and seconds need two: "9:05:07" is read, "9:5:07" is
// not. The text must end after the seconds, and 24:00:00 is refused because hours stop at 23.
std::optional<ClockTime> ParseClock(std::string_view text) {
    Cursor c{text};
    const auto h = c.Digits(1, 2);
    if (!h || !c.Literal(":")) return std::nullopt;
    const auto m = c.Digits(2, 2);
    if (!m || !c.Literal(":")) return std::nullopt;
    const auto s = c.Digits(2, 2);
    if (!s || !c.AtEnd() || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
    return ClockTime{static_cast<int>(*h), static_cast<int>(*m), static_cast<int>(*s)};
}

std::optional<Date> ParseDate(std::string_view text) {
    Cursor c{text};
    const auto y = c.Digits(4, 4);
    if (!y || !c.Literal("/")) return std::nullopt;
    const auto m = c.Digits(2, 2);
    if (!m || !c.Literal("/")) return std::nullopt;
    const auto d = c.Digits(2, 2);
    if (!d || !c.AtEnd() || *m < 1 || *m > 12) return std::nullopt;
    const Date date{static_cast<int>(*y), static_cast<int>(*m), static_cast<int>(*d)};
    // The digit count alone lets days 0 to 99 through, so the day has to be checked against its
    // month and year here.
    if (!calendar::IsDate({date.year, date.month, date.day})) return std::nullopt;
    return date;
}

// "a/b/c/d/e/f/g/h": eight 16-bit signed numbers.
std::optional<Settings> ParseSettings(std::string_view text) {
    Cursor c{text};
    Settings settings{};
    for (std::size_t i = 0; i < settings.size(); ++i) {
        if (i > 0 && !c.Literal("/")) return std::nullopt;
        const auto value = c.Signed(5);
        // Five digits reach 99999, beyond 16 bits: 40000 passes Signed but is refused here, before
        // the cast could change its value.
        if (!value || *value < INT16_MIN || *value > INT16_MAX) return std::nullopt;
        settings[i] = static_cast<std::int16_t>(*value);
    }
    // A ninth number or stray text after the eighth makes the whole setting list unreadable.
    if (!c.AtEnd()) return std::nullopt;
    return settings;
}

LineReading Unreadable(std::string reason) {
    LineReading r;
    r.kind = LineReading::Kind::kUnreadable;
    r.reason = std::move(reason);
    return r;
}

// "NAME : Operation [settings] at H:MM:SS on YYYY/MM/DD", read from the right
// so that a name may hold any text, " : " and brackets included.
LineReading ReadStartLine(std::string_view line) {
    // Each rfind takes the last match and head then shrinks to what stands before it, so the date,
    // time, brackets and drill name come off in turn. What is left at the end is the pupil's name,
    // even if it contains " on " or " at " itself.
    const auto on = line.rfind(" on ");
    if (on == std::string_view::npos) return Unreadable("not a start or finish line");
    const auto date = ParseDate(line.substr(on + 4));
    if (!date) return Unreadable("no date at the end");
    std::string_view head = line.substr(0, on);

    const auto at = head.rfind(" at ");
    if (at == std::string_view::npos) return Unreadable("no start time");
    const auto time = ParseClock(head.substr(at + 4));
    if (!time) return Unreadable("no start time");
    head = head.substr(0, at);

    const auto open = head.rfind(" [");
    if (open == std::string_view::npos || head.empty() || head.back() != ']') {
        return Unreadable("no settings in brackets");
    }
    // Skips the two characters of " [" and leaves off the closing "]". In "X : Addition [0/9]"
    // open is 12 and the size 18, so 18 - 12 - 3 = 3 characters remain: "0/9". The check on the
    // last character above ensures that the size is at least open + 3.
    const std::string_view bracket = head.substr(open + 2, head.size() - open - 3);
    head = head.substr(0, open);

    int operation = 0;
    // The loop stops at the first match because head has then lost the drill name. The " : " must
    // stand directly before the name, so "A : B : Addition" gives drill 1 and the pupil "A : B".
    for (std::size_t i = 0; i < kOperationNames.size() && operation == 0; ++i) {
        const std::string_view name = kOperationNames[i];
        if (head.size() >= name.size() + 3 && head.substr(head.size() - name.size()) == name &&
            head.substr(head.size() - name.size() - 3, 3) == " : ") {
            operation = static_cast<int>(i) + 1;
            head = head.substr(0, head.size() - name.size() - 3);
        }
    }
    if (operation == 0) return Unreadable("unknown drill name");
    if (head.empty()) return Unreadable("no pupil name");

    LineReading r;
    r.kind = LineReading::Kind::kStart;
    // Drills 1 to 4 must have eight readable numbers. The mixed drills have none, so their
    // settings stay empty and the brackets must hold exactly " No profile ", blanks included.
    if (operation <= 4) {
        r.start.settings = ParseSettings(bracket);
        if (!r.start.settings) return Unreadable("settings are not eight numbers");
    } else if (bracket != " No profile ") {
        return Unreadable("a mixed drill without \" No profile \"");
    }
    r.start.pupil = std::string(head);
    r.start.operation = operation;
    r.start.date = *date;
    r.start.time = *time;
    return r;
}

// "   finished  20 problems at 9:12:30 with   3   repeats   ELAPSED TIME= 7:23"
LineReading ReadFinishLine(std::string_view line) {
    Cursor c{line};
    c.Blanks();
    // The result needs no check: ReadLine calls this only after it has seen "finished " behind the
    // leading blanks.
    c.Literal("finished");
    if (!c.Blanks()) return Unreadable("finish line: no count of problems");
    const auto problems = c.Digits(1, 5);
    if (!problems || !c.Blanks() || !c.Literal("problems") || !c.Blanks() || !c.Literal("at") || !c.Blanks()) {
        return Unreadable("finish line: no count of problems");
    }
    // ParseClock wants its text to end with the seconds, so the clock is cut out at the next blank
    // first. Without a blank, substr takes all the rest and the npos test then refuses the line,
    // before remove_prefix could be given npos.
    const auto space = c.rest.find(' ');
    const auto time = ParseClock(c.rest.substr(0, space));
    if (!time || space == std::string_view::npos) return Unreadable("finish line: no finish time");
    c.rest.remove_prefix(space);
    if (!c.Blanks() || !c.Literal("with") || !c.Blanks()) return Unreadable("finish line: no error count");
    // Read with a sign so that a negative count gets a reason of its own below, instead of passing
    // for a missing one.
    const auto errors = c.Signed(5);
    if (!errors || !c.Blanks() || !c.Literal("repeats")) return Unreadable("finish line: no error count");
    if (*errors < 0) return Unreadable("finish line: error count below zero");
    if (!c.Blanks() || !c.Literal("ELAPSED TIME=") || !c.Blanks()) {
        return Unreadable("finish line: no elapsed time");
    }
    const auto elapsed = ParseElapsedText(c.rest);
    if (!elapsed) return Unreadable("finish line: elapsed time unreadable");

    LineReading r;
    r.kind = LineReading::Kind::kFinish;
    r.finish.problems = static_cast<int>(*problems);
    r.finish.time = *time;
    r.finish.errors = static_cast<int>(*errors);
    r.finish.elapsedSeconds = *elapsed;
    return r;
}

// Takes off the CR of a CR LF line end together with trailing blanks, in any mixture. Without this
// the checks for the end of the text would fail on such lines.
std::string_view TrimEnd(std::string_view line) {
    while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

}  // namespace

std::optional<std::int64_t> ParseElapsedText(std::string_view text) {
    Cursor c{text};
    // The first number is seconds, minutes or hours, depending on what follows it. Six digits of
    // hours can pass 32 bits once turned into seconds, hence the 64-bit value.
    const auto first = c.Digits(1, 6);
    if (!first) return std::nullopt;
    if (c.Literal(" sec")) {
        if (!c.AtEnd() || *first > 59) return std::nullopt;
        return *first;
    }
    if (!c.Literal(":")) return std::nullopt;
    const auto second = c.Digits(2, 2);
    if (!second || *second > 59) return std::nullopt;
    // With two numbers the first is minutes and may not pass 59: "1:05" gives 65, while "75:10" is
    // refused. With three it is hours, so "1:02:05" gives 3600 + 120 + 5 = 3725.
    if (c.AtEnd()) return *first > 59 ? std::nullopt : std::optional<std::int64_t>(*first * 60 + *second);
    if (!c.Literal(":")) return std::nullopt;
    const auto third = c.Digits(2, 2);
    if (!third || *third > 59 || !c.AtEnd()) return std::nullopt;
    return *first * 3600 + *second * 60 + *third;
}

LineReading ReadLine(std::string_view line) {
    line = TrimEnd(line);
    std::size_t lead = 0;
    while (lead < line.size() && IsBlank(line[lead])) ++lead;
    // A default LineReading is of kind kBlank, so empty lines are neither drills nor skipped
    // lines.
    if (lead == line.size()) return {};
    // A pupil's name may begin with "finished" too, so this only decides which form is tried
    // first. When both fail, the reason from the finish form is the one reported.
    if (line.substr(lead, 9) == "finished ") {
        LineReading finish = ReadFinishLine(line);
        if (finish.kind == LineReading::Kind::kFinish) return finish;
        // Not a finish line after all; it may still be a start line.
        LineReading start = ReadStartLine(line);
        return start.kind == LineReading::Kind::kStart ? start : finish;
    }
    return ReadStartLine(line);
}

void LogReader::Feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        if (end == std::string_view::npos) {
            // The rest of the piece has no line end yet and is copied, since the caller may reuse
            // its buffer before the next Feed.
            AddToLine(bytes);
            return;
        }
        if (line_.empty() && !lineTooLong_) {
            // The common case: the whole line is in this piece, read in place.
            const bool tooLong = end > kMaxLineBytes;
            // The length includes a CR before the line end, as it does in AddToLine, so whether a
            // line is too long does not depend on where the pieces were split.
            TakeLine(bytes.substr(0, tooLong ? kMaxLineBytes : end), tooLong);
        } else {
            AddToLine(bytes.substr(0, end));
            // TakeLine gets a view into line_, so line_ may be cleared only after it returns.
            TakeLine(line_, lineTooLong_);
            line_.clear();
            lineTooLong_ = false;
        }
        bytes.remove_prefix(end + 1);
    }
}

void LogReader::Finish() {
    // The last line goes first because it may be the finish line of the open drill, or a start
    // line that opens a new one. Both members are emptied afterwards, so a second call hands on
    // nothing more.
    if (!line_.empty() || lineTooLong_) {
        TakeLine(line_, lineTooLong_);
        line_.clear();
        lineTooLong_ = false;
    }
    if (open_) {
        sink_.OnDrill(*open_);
        open_.reset();
    }
}

void LogReader::AddToLine(std::string_view bytes) {
    if (lineTooLong_) return;
    if (line_.size() + bytes.size() > kMaxLineBytes) {
        // Keeps just enough to fill the limit: with 1000 bytes held and 100 arriving, 24 are
        // added. Further bytes of this line are then dropped until Feed meets its end and resets
        // the flag.
        line_.append(bytes.substr(0, kMaxLineBytes - line_.size()));
        lineTooLong_ = true;
        return;
    }
    line_.append(bytes);
}

void LogReader::TakeLine(std::string_view line, bool tooLong) {
    // Blank and overlong lines count as well, so the number matches the line's place in the file.
    const std::int64_t number = ++lineCount_;
    if (tooLong) {
        sink_.OnSkipped(
            {number, "longer than " + std::to_string(kMaxLineBytes) + " characters", std::string(TrimEnd(line))});
        return;
    }
    LineReading r = ReadLine(line);
    switch (r.kind) {
        case LineReading::Kind::kBlank: break;
        case LineReading::Kind::kStart: {
            if (open_) sink_.OnDrill(*open_);  // cut off: no finish line came
            // emplace builds a fresh Drill, so nothing of the previous one remains and finished
            // starts out false.
            Drill& drill = open_.emplace();
            drill.pupil = std::move(r.start.pupil);
            drill.operation = r.start.operation;
            drill.settings = r.start.settings;
            drill.startDate = r.start.date;
            drill.startTime = r.start.time;
            drill.startLine = number;
            break;
        }
        case LineReading::Kind::kFinish: {
            if (!open_) {
                sink_.OnSkipped({number, "finish line without a start line", std::string(TrimEnd(line))});
                break;
            }
            Drill& drill = *open_;
            drill.finished = true;
            drill.finishTime = r.finish.time;
            drill.problems = r.finish.problems;
            drill.errors = r.finish.errors;
            // A finish clock below the start clock is on the next day.
            const std::int64_t start = drill.startTime.hour * 3600 + drill.startTime.minute * 60 +
                                       drill.startTime.second;
            std::int64_t finish = r.finish.time.hour * 3600 + r.finish.time.minute * 60 + r.finish.time.second;
            // A start at 23:58:00 is 86280 and a finish at 0:03:10 is 190, which becomes 86590 and
            // gives 310 seconds. The result therefore stays below one day.
            if (finish < start) finish += 86400;
            drill.elapsedSeconds = finish - start;
            sink_.OnDrill(drill);
            open_.reset();
            break;
        }
        case LineReading::Kind::kUnreadable:
            sink_.OnSkipped({number, std::move(r.reason), std::string(TrimEnd(line))});
            break;
    }
}

ProgressLog ParseLog(std::string_view text) {
    struct Collect : LogSink {
        ProgressLog log;
        void OnDrill(const Drill& drill) override { log.drills.push_back(drill); }
        void OnSkipped(const SkippedLine& line) override { log.skipped.push_back(line); }
    } collect;
    LogReader reader(collect);
    reader.Feed(text);
    reader.Finish();
    collect.log.lineCount = reader.LineCount();
    // The log is a member of a local object, which return does not move by itself; without
    // std::move both vectors would be copied.
    return std::move(collect.log);
}

}  // namespace report
