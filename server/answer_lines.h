// The lines of "Answers" as numbo-server takes them from the pages, one for
// every verdict of the drill loop:
//
//   DATE TAB TIME TAB NAME TAB DRILL TAB PROBLEM TAB ANSWER TAB TYPED TAB
//   VERDICT TAB MS TAB TRY CR LF
//   2026-11-05	10:37:12	ANNA	3	7x8	56	54	wrong	2350	1
//
// Each line is checked field by field, and the fields against each other as
// the drill makes them (the sign against the drill, the answer against the
// problem, the verdict against the digits typed), so that the teacher's
// report never counts a line that no drill could have written. Pure
// functions, so they can be fuzzed.
#pragma once

#include <cstddef>
#include <string_view>

#include "server/body_checks.h"

namespace server {

// An Answers post holds at most 4 KB of whole lines, as a Progress post.
constexpr std::size_t kMaxAnswersBody = 4096;

// One line of Answers, without its CR LF:
// - DATE YYYY-MM-DD, a day of the PC's calendar (1980 to 2099);
// - TIME HH:MM:SS of a day;
// - NAME a pupil's name as sign-on makes it: 1 to 30 characters, code page
//   437, no control codes, no small letters a to z, no blank first, nor
//   last but as the 30th (sign-on keeps the first 30 of a trimmed name);
// - DRILL 1 to 7, and PROBLEM its operands and sign ("7x8", "-3+5"): 16-bit
//   numbers, a sign the drill asks ('+' for 1, '+' or '-' for 5, ...);
// - ANSWER the problem's answer in the drill's 16-bit arithmetic;
// - TYPED 0 to 2 digits and VERDICT right, wrong or timeout, as the drill
//   judges them: a tens digit first for an answer above 9, judged at once;
// - MS milliseconds, at most 9 digits; TRY 1 to 999999.
// Numbers in their plain spelling: no blanks, no '+', no leading zeros.
bool IsAnswerLine(std::string_view line);

// One or more whole Answers lines, each ending in CR LF.
BodyCheck CheckAnswersBody(std::string_view body);

}  // namespace server
