// "Answers": one line for every verdict of the drill loop, beside Progress,
// so the teacher can see which facts a pupil knows, misses or is slow on.
//
//   DATE TAB TIME TAB NAME TAB DRILL TAB PROBLEM TAB ANSWER TAB TYPED TAB
//   VERDICT TAB MS TAB TRY CR LF
//   2026-11-05	10:37:12	ANNA	3	7x8	56	54	wrong	2350	1
//
// The file is only ever appended to, a whole line at a time under the
// appenders' lock. Writing it never stops or changes the drill: a line that
// cannot be written waits in memory and goes with the next one that can.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace drill {

inline constexpr char kAnswersName[] = "Answers";

enum class Verdict { kRight, kWrong, kTimeout };

// A new drill: the first problem's first ask comes next.
void StartAnswers();
// The current problem is asked now: its timer bar starts (or its wait for a
// key, without a timer). MS counts from here, across both digits.
void ProblemAsked();
// The verdict on problem `p` of the problem set, with the digits typed before
// it. Writes the line, then counts the ask: a right answer makes the next
// problem's ask the first, any other verdict asks this problem again.
void RecordVerdict(std::int16_t p, std::string_view typed, Verdict verdict);
// Tries once more to write lines that are still waiting (the drill's end).
void FlushAnswers();

// The line as it is written, without its CR LF; `ask` is the TRY field.
std::string AnswerLine(int year, int month, int day, int hour, int minute, int second, std::string_view name,
                       int drill, std::int16_t firstOperand, char sign, std::int16_t secondOperand,
                       std::int16_t answer, std::string_view typed, Verdict verdict, std::int64_t ms, int ask);

// Drops the lines still waiting (the drill engine's start-up).
void ForgetWaitingAnswers();
// Lines waiting to be written (kept up to a bound, the oldest dropped first).
std::size_t AnswersWaiting();

}  // namespace drill
