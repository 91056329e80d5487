// Reading "Answers": one line per verdict of the drill loop,
//   DATE TIME NAME DRILL PROBLEM ANSWER TYPED VERDICT MS TRY
// separated by TABs. The file is read piece by piece (AnswersReader), so
// that its size does not matter; lines of another form are counted, not kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/log_model.h"

namespace report {

enum class AnswerVerdict { kRight, kWrong, kTimeout };

struct AnswerLine {
    Date date;
    ClockTime time;
    std::string_view pupil;  // code page 437 bytes, into the line read
    int drill = 0;           // 1-7
    std::int16_t first = 0;
    char sign = '+';  // + - x /
    std::int16_t second = 0;
    int answer = 0;
    std::string_view typed;
    AnswerVerdict verdict = AnswerVerdict::kRight;
    std::int64_t ms = 0;
    int tryNumber = 1;
};

// One line without its line end; nothing when it is not an answer line.
std::optional<AnswerLine> ReadAnswerLine(std::string_view line);

// The operation (1-4) of a sign, 0 for none.
int OperationOfSign(char sign);

struct AnswersSink {
    virtual ~AnswersSink() = default;
    virtual void OnAnswer(const AnswerLine& answer) = 0;  // valid during the call only
};

// Answers fed in pieces of any size, split anywhere; lines end in CR LF or LF.
class AnswersReader {
public:
    explicit AnswersReader(AnswersSink& sink) : sink_(sink) {}
    void Feed(std::string_view bytes);
    void Finish();  // a last line without its line end
    std::int64_t LineCount() const { return lineCount_; }
    std::int64_t Unreadable() const { return unreadable_; }

private:
    void TakeLine(std::string_view line);

    AnswersSink& sink_;
    std::string line_;
    bool lineTooLong_ = false;
    std::int64_t lineCount_ = 0;
    std::int64_t unreadable_ = 0;
};

}  // namespace report
