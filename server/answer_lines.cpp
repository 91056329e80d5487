#include "server/answer_lines.h"

#include <array>
#include <cstdint>
#include <optional>

namespace server {

namespace {

constexpr std::size_t kFields = 10;
constexpr std::size_t kMaxNameLength = 30;
constexpr std::size_t kMaxMsDigits = 9;
constexpr std::uint32_t kMaxTry = 999999;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number without sign, blanks or leading zeros, of at most `digits`.
std::optional<std::uint32_t> PlainNumber(std::string_view text, std::size_t digits) {
    if (text.empty() || text.size() > digits || (text[0] == '0' && text.size() > 1)) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

// A 16-bit signed number as std::to_string writes one ("-0" is not).
std::optional<std::int16_t> Int16Number(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    const std::optional<std::uint32_t> magnitude = PlainNumber(text, 5);
    if (!magnitude || (negative && *magnitude == 0)) return std::nullopt;
    const std::int32_t value = negative ? -static_cast<std::int32_t>(*magnitude)
                                        : static_cast<std::int32_t>(*magnitude);
    if (value < INT16_MIN || value > INT16_MAX) return std::nullopt;
    return static_cast<std::int16_t>(value);
}

// `count` digits at `at`, as a number (leading zeros belong to the form).
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int DaysInMonth(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool IsDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    const auto year = Digits(text, 0, 4);
    const auto month = Digits(text, 5, 2);
    const auto day = Digits(text, 8, 2);
    if (!year || !month || !day || *year < 1980 || *year > 2099 || *month < 1 || *month > 12) return false;
    return *day >= 1 && *day <= DaysInMonth(*year, *month);
}

bool IsTime(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
    const auto hour = Digits(text, 0, 2);
    const auto minute = Digits(text, 3, 2);
    const auto second = Digits(text, 6, 2);
    return hour && minute && second && *hour < 24 && *minute < 60 && *second < 60;
}

// Sign-on trims the typed name, keeps its first 30 characters (the 30th may
// be a blank then) and makes a to z capitals.
bool IsPupilName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength || name.front() == ' ') return false;
    if (name.back() == ' ' && name.size() < kMaxNameLength) return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || (c >= 'a' && c <= 'z')) return false;
    }
    return true;
}

// The signs of the problems drill `drill` asks.
std::string_view SignsOf(std::uint32_t drill) {
    constexpr std::string_view kSigns[] = {"+", "-", "x", "/", "+-", "x/", "+-x/"};
    return drill >= 1 && drill <= 7 ? kSigns[drill - 1] : std::string_view{};
}

struct Problem {
    std::int16_t first = 0;
    char sign = 0;
    std::int16_t second = 0;
};

// "7x8", "12-5", "-3+-4": the first operand, the sign, the second operand.
std::optional<Problem> ProblemOf(std::string_view text) {
    std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    while (at < text.size() && IsDigit(text[at])) ++at;
    if (at >= text.size()) return std::nullopt;
    const auto first = Int16Number(text.substr(0, at));
    const auto second = Int16Number(text.substr(at + 1));
    if (!first || !second) return std::nullopt;
    return Problem{*first, text[at], *second};
}

// The answer the drill stores for the problem, in its 16-bit arithmetic:
// a subtraction's and a division's first operand are built back from the
// answer, so the answer is the one that gives it.
bool AnswerFits(const Problem& p, std::int16_t answer) {
    const auto wrap = [](int value) { return static_cast<std::int16_t>(value); };
    switch (p.sign) {
        case '+': return answer == wrap(p.first + p.second);
        case '-': return p.first == wrap(p.second + answer);
        case 'x': return answer == wrap(p.first * p.second);
        case '/': return p.first == wrap(p.second * answer);
        default: return false;
    }
}

// The drill's judgement of the digits typed: for an answer above 9 the tens
// digit first, judged at once, then the units digit on a fresh timer.
bool VerdictFits(std::int16_t answer, std::string_view typed, std::string_view verdict) {
    if (typed.size() > 2) return false;
    for (const char c : typed) {
        if (!IsDigit(c)) return false;
    }
    if (typed.empty()) return verdict == "timeout";
    const int firstDigit = typed[0] - '0';
    if (answer <= 9) {
        if (typed.size() != 1) return false;
        return verdict == (firstDigit == answer ? "right" : "wrong");
    }
    const bool tensRight = firstDigit == answer / 10;
    if (typed.size() == 1) return verdict == (tensRight ? "timeout" : "wrong");
    if (!tensRight) return false;  // no units digit is asked after a wrong tens digit
    return verdict == (typed[1] - '0' == answer % 10 ? "right" : "wrong");
}

}  // namespace

bool IsAnswerLine(std::string_view line) {
    std::array<std::string_view, kFields> field;
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        if (count == kFields) return false;
        field[count++] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (count != kFields) return false;
    const auto& [date, time, name, drillText, problemText, answerText, typed, verdict, ms, tryText] = field;
    if (!IsDate(date) || !IsTime(time) || !IsPupilName(name)) return false;
    const std::optional<std::uint32_t> drill = PlainNumber(drillText, 1);
    const std::optional<Problem> problem = ProblemOf(problemText);
    const std::optional<std::int16_t> answer = Int16Number(answerText);
    if (!drill || !problem || !answer) return false;
    if (SignsOf(*drill).find(problem->sign) == std::string_view::npos) return false;
    if (!AnswerFits(*problem, *answer) || !VerdictFits(*answer, typed, verdict)) return false;
    const std::optional<std::uint32_t> tries = PlainNumber(tryText, 6);
    return PlainNumber(ms, kMaxMsDigits) && tries && *tries >= 1 && *tries <= kMaxTry;
}

BodyCheck CheckAnswersBody(std::string_view body) {
    if (body.size() > kMaxAnswersBody) return BodyCheck::kTooLarge;
    if (body.empty()) return BodyCheck::kMalformed;
    while (!body.empty()) {
        const std::size_t end = body.find("\r\n");
        if (end == std::string_view::npos) return BodyCheck::kMalformed;
        const std::string_view line = body.substr(0, end);
        // Every other control byte (a lone CR or LF among them) fails the line's fields.
        if (!IsAnswerLine(line)) return BodyCheck::kMalformed;
        body.remove_prefix(end + 2);
    }
    return BodyCheck::kOk;
}

}  // namespace server
