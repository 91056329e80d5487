#include "drill/answers_log.h"

#include <chrono>
#include <deque>

#include "drill/problem_set.h"
#include "drill/program_state.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace drill {

namespace {

// Lines kept while the file cannot be written: some hours of drilling.
constexpr std::size_t kMostWaiting = 4096;
// How long a line waits for another appender's lock before it is kept for
// the next try: short, since the drill stands still meanwhile.
constexpr int kLockWaitMs = 200;

std::int64_t askedAt = 0;
int tryNumber = 1;
std::deque<std::string> waiting;  // whole lines with their CR LF

void Two(std::string& text, int value) {
    text += static_cast<char>('0' + value / 10 % 10);
    text += static_cast<char>('0' + value % 10);
}

const char* VerdictWord(Verdict verdict) {
    switch (verdict) {
        case Verdict::kRight: return "right";
        case Verdict::kWrong: return "wrong";
        case Verdict::kTimeout: return "timeout";
    }
    return "wrong";
}

// Appends every waiting line in one write; they stay waiting when it fails.
void WriteWaiting() {
    if (waiting.empty()) return;
    std::string lines;
    for (const std::string& line : waiting) lines += line;
    if (pc::files::AppendLines(kAnswersName, lines, kLockWaitMs) == 0) waiting.clear();
}

}  // namespace

std::string AnswerLine(int year, int month, int day, int hour, int minute, int second, std::string_view name,
                       int drill, std::int16_t firstOperand, char sign, std::int16_t secondOperand,
                       std::int16_t answer, std::string_view typed, Verdict verdict, std::int64_t ms, int ask) {
    std::string line = std::to_string(year) + "-";
    Two(line, month);
    line += '-';
    Two(line, day);
    line += '\t';
    Two(line, hour);
    line += ':';
    Two(line, minute);
    line += ':';
    Two(line, second);
    line += '\t';
    // A name from a foreign profile file may hold control codes; a tab or a
    // line end there would break the line's fields.
    for (const char c : name) line += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    line += '\t' + std::to_string(drill) + '\t' + std::to_string(firstOperand) + sign +
            std::to_string(secondOperand) + '\t' + std::to_string(answer) + '\t' + std::string(typed) + '\t' +
            VerdictWord(verdict) + '\t' + std::to_string(ms < 0 ? 0 : ms) + '\t' + std::to_string(ask);
    return line;
}

void StartAnswers() {
    tryNumber = 1;
    askedAt = pc::Milliseconds();
}

void ProblemAsked() { askedAt = pc::Milliseconds(); }

void RecordVerdict(std::int16_t p, std::string_view typed, Verdict verdict) {
    const std::int64_t ms = pc::Milliseconds() - askedAt;
    const pc::Date date = pc::GetDate();
    const pc::TimeOfDay now = pc::GetTime();
    waiting.push_back(AnswerLine(date.year, date.month, date.day, now.hour, now.minute, now.second, pupilName,
                                 operationNumber, problemSet.firstOperand[p], problemSet.sign[p],
                                 problemSet.secondOperand[p], problemSet.answer[p], typed, verdict, ms, tryNumber) +
                      "\r\n");
    if (waiting.size() > kMostWaiting) waiting.pop_front();
    WriteWaiting();
    tryNumber = verdict == Verdict::kRight ? 1 : tryNumber + 1;
}

void FlushAnswers() { WriteWaiting(); }

void ForgetWaitingAnswers() { waiting.clear(); }

std::size_t AnswersWaiting() { return waiting.size(); }

}  // namespace drill
