/*
 * Turns the bytes of an answers file into AnswerLine values. AnswersReader cuts the incoming
 * pieces into lines, joining those that a piece boundary splits, and ReadAnswerLine accepts a line
 * only when all ten fields have the right form. Accepted lines go to the sink at once, and refused
 * ones only raise a count. The text fields of an answer are views into the line, so nothing may
 * keep them after the sink returns.
 */
#include "report/answers_parser.h"

#include <array>

#include "report/log_parser.h"

namespace report {

namespace {

// A whole number of `digits` digits exactly (0: any count, at least one).
bool Number(std::string_view text, std::int64_t* value, std::size_t digits = 0, bool sign = false) {
    bool negative = false;
    if (sign && !text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // Nine digits at most, so the sum cannot overflow and the result also fits an int. A lone "-"
    // is empty by now and is refused.
    if (text.empty() || text.size() > 9 || (digits > 0 && text.size() != digits)) return false;
    std::int64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = negative ? -v : v;
    return true;
}

// Both bounds are included. No sign is accepted, and *value is left untouched on failure.
bool Between(std::string_view text, std::int64_t low, std::int64_t high, int* value, std::size_t digits = 0) {
    std::int64_t v = 0;
    if (!Number(text, &v, digits) || v < low || v > high) return false;
    *value = static_cast<int>(v);
    return true;
}

bool Operand(std::string_view text, std::int16_t* value) {
    std::int64_t v = 0;
    if (!Number(text, &v, 0, true) || v < -32768 || v > 32767) return false;
    *value = static_cast<std::int16_t>(v);
    return true;
}

// "7x8", "-3+12": the sign is the first of + - x / after the first character.
bool Problem(std::string_view text, AnswerLine* a) {
    // Starting at 1 leaves a leading minus to the first operand, and stopping one short of the end
    // leaves at least one character for the second. "-3+12" splits at index 2 into -3 and 12;
    // "5--3" splits at index 1 into 5 and -3.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (OperationOfSign(text[i]) == 0) continue;
        a->sign = text[i];
        return Operand(text.substr(0, i), &a->first) && Operand(text.substr(i + 1), &a->second);
    }
    return false;
}

}  // namespace

int OperationOfSign(char sign) {
    switch (sign) {
        case '+': return 1;
        case '-': return 2;
        case 'x': return 3;
        case '/': return 4;
        default: return 0;
    }
}

std::optional<AnswerLine> ReadAnswerLine(std::string_view line) {
    std::array<std::string_view, 10> f;
    std::size_t n = 0;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        // Checked before the store, so an eleventh field ends the reading instead of writing past
        // the array.
        if (n == f.size()) return std::nullopt;
        f[n++] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (n != f.size()) return std::nullopt;

    AnswerLine a;
    const std::string_view date = f[0], time = f[1];
    // Lengths and separators are checked first, so the fixed positions cut out below all lie
    // inside the text.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || time.size() != 8 || time[2] != ':' ||
        time[5] != ':') {
        return std::nullopt;
    }
    if (!Between(date.substr(0, 4), 1, 9999, &a.date.year, 4) ||
        !Between(date.substr(5, 2), 1, 12, &a.date.month, 2) || !Between(date.substr(8, 2), 1, 31, &a.date.day, 2) ||
        !Between(time.substr(0, 2), 0, 23, &a.time.hour, 2) ||
        !Between(time.substr(3, 2), 0, 59, &a.time.minute, 2) ||
        !Between(time.substr(6, 2), 0, 59, &a.time.second, 2)) {
        return std::nullopt;
    }
    if (f[2].empty()) return std::nullopt;
    a.pupil = f[2];
    if (!Between(f[3], 1, 7, &a.drill) || !Problem(f[4], &a)) return std::nullopt;
    std::int64_t answer = 0;
    if (!Number(f[5], &answer, 0, true)) return std::nullopt;
    a.answer = static_cast<int>(answer);
    // TYPED may be empty or hold one or two digits. It stays text, so "07" and "7" remain
    // different.
    if (f[6].size() > 2) return std::nullopt;
    for (const char c : f[6]) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    a.typed = f[6];
    if (f[7] == "right") {
        a.verdict = AnswerVerdict::kRight;
    } else if (f[7] == "wrong") {
        a.verdict = AnswerVerdict::kWrong;
    } else if (f[7] == "timeout") {
        a.verdict = AnswerVerdict::kTimeout;
    } else {
        return std::nullopt;
    }
    if (!Number(f[8], &a.ms) || !Between(f[9], 1, 99999, &a.tryNumber)) return std::nullopt;
    return a;
}

// A partial line waits in line_ for the next call: "ab" followed by "c\nd" gives the line "abc"
// and keeps "d".
void AnswersReader::Feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view part = bytes.substr(0, end);
        if (end != std::string_view::npos && line_.empty() && !lineTooLong_) {
            TakeLine(part);  // the usual case: a whole line inside the piece
        } else {
            if (line_.size() + part.size() > kMaxLineBytes) {
                // From here to the line's end only the flag matters: the line is counted once as
                // unreadable, and line_ never grows past the limit.
                lineTooLong_ = true;
            } else {
                line_.append(part);
            }
            if (end == std::string_view::npos) return;
            if (lineTooLong_) {
                ++lineCount_;
                ++unreadable_;
            } else {
                TakeLine(line_);
            }
            // Both are reset together, or the next line would inherit this one's text or its flag.
            line_.clear();
            lineTooLong_ = false;
        }
        bytes.remove_prefix(end + 1);
    }
}

// Call once the input has ended and before using the counts. After a final line end nothing is
// pending, so no extra line is counted, and a second call does nothing.
void AnswersReader::Finish() {
    if (!line_.empty() || lineTooLong_) {
        if (lineTooLong_) {
            ++lineCount_;
            ++unreadable_;
        } else {
            TakeLine(line_);
        }
    }
    line_.clear();
    lineTooLong_ = false;
}

void AnswersReader::TakeLine(std::string_view line) {
    // Empty lines count here too, but not as unreadable, so the line count can exceed answers plus
    // unreadable lines.
    ++lineCount_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return;  // an empty line says nothing
    if (const auto answer = ReadAnswerLine(line)) {
        sink_.OnAnswer(*answer);
    } else {
        ++unreadable_;
    }
}

}  // namespace report
