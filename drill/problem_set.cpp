#include "drill/problem_set.h"

#include "drill/answers_log.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "drill/program_state.h"
#include "platform/clock.h"
#include "profile/student_record.h"

namespace drill {

ProblemSet problemSet{};
bool escFlag = false;
bool hintFlag = false;

namespace {

// The letter of each drill: position n (1-based) belongs to drill n.
constexpr std::string_view kDrillLetters = "ASMD123";

// A range bound held to lowest..9.
std::int16_t HoldBound(std::int16_t value, std::int16_t lowest) { return std::clamp<std::int16_t>(value, lowest, 9); }

// The ranges an operation generates from. A profile file not written by the
// editor may hold any numbers: every bound is held to 0..9 (a divisor to
// 1..9) and crossed bounds are swapped, so no span is zero, no divisor is
// zero and every answer has at most two digits. The working profile itself
// stays as stored, so the progress log shows the settings as they are.
profile::OperationSettings UsableRanges(const profile::OperationSettings& stored, int operation) {
    profile::OperationSettings s = stored;
    const std::int16_t lowestDivisor = operation == profile::kDivision ? 1 : 0;
    s.range1Low = HoldBound(s.range1Low, lowestDivisor);
    s.range1High = HoldBound(s.range1High, lowestDivisor);
    s.range2Low = HoldBound(s.range2Low, 0);
    s.range2High = HoldBound(s.range2High, 0);
    if (s.range1Low > s.range1High) std::swap(s.range1Low, s.range1High);
    if (s.range2Low > s.range2High) std::swap(s.range2Low, s.range2High);
    return s;
}

std::int16_t OrderValue(int operation) { return workingProfile[operation - 1].order; }

// The order value that decides random (0) or sorted order for a drill: a mixed
// drill is sorted as soon as one of its operations is.
std::int16_t OrderValueOfDrill(char letter) {
    switch (letter) {
        case 'A': return OrderValue(profile::kAddition);
        case 'S': return OrderValue(profile::kSubtraction);
        case 'M': return OrderValue(profile::kMultiplication);
        case 'D': return OrderValue(profile::kDivision);
        case '1':
            return static_cast<std::int16_t>(OrderValue(profile::kAddition) + OrderValue(profile::kSubtraction));
        case '2':
            return static_cast<std::int16_t>(OrderValue(profile::kMultiplication) + OrderValue(profile::kDivision));
        default:
            return static_cast<std::int16_t>(OrderValue(profile::kAddition) + OrderValue(profile::kSubtraction) +
                                             OrderValue(profile::kMultiplication) + OrderValue(profile::kDivision));
    }
}

// The operation of one problem; the mixed drills pick it from the problem's key.
int OperationOfProblem(char letter, std::int16_t key) {
    switch (letter) {
        case 'A': return profile::kAddition;
        case 'S': return profile::kSubtraction;
        case 'M': return profile::kMultiplication;
        case 'D': return profile::kDivision;
        case '1': return key % 2 == 0 ? profile::kAddition : profile::kSubtraction;
        case '2': return key % 2 == 0 ? profile::kMultiplication : profile::kDivision;
        default: return profile::kAddition + key % 4;
    }
}

void FillProblem(int i, int operation, std::int16_t x, std::int16_t y) {
    auto& ps = problemSet;
    switch (operation) {
        case profile::kAddition:
            ps.sign[i] = '+';
            ps.firstOperand[i] = x;
            ps.secondOperand[i] = y;
            ps.answer[i] = static_cast<std::int16_t>(x + y);
            break;
        case profile::kSubtraction:
            ps.sign[i] = '-';
            ps.firstOperand[i] = static_cast<std::int16_t>(x + y);
            ps.secondOperand[i] = x;
            ps.answer[i] = y;
            break;
        case profile::kMultiplication:
            ps.sign[i] = 'x';
            ps.firstOperand[i] = x;
            ps.secondOperand[i] = y;
            ps.answer[i] = static_cast<std::int16_t>(x * y);
            break;
        default:
            ps.sign[i] = '/';
            ps.firstOperand[i] = static_cast<std::int16_t>(x * y);
            ps.secondOperand[i] = x;
            ps.answer[i] = y;
            break;
    }
}

}  // namespace

void ResetDrillEngine() {
    pupilName.clear();
    escFlag = false;
    hintFlag = false;
    workingProfile = profile::DefaultProfile();
    ForgetWaitingAnswers();
}

void GenerateProblemSet() {
    // The set holds 100 problems; a larger total from a foreign profile file
    // is held to that for the whole drill.
    if (drillTotal > kProblemCapacity) drillTotal = kProblemCapacity;
    if (operationNumber < 1 || operationNumber > 7) return;
    const char letter = kDrillLetters[operationNumber - 1];

    pc::Randomize();

    // 100 (index, key) pairs whatever the total, so that a random drill draws
    // its problems from all 100 combinations.
    std::array<std::int16_t, kProblemCapacity> index{};
    std::array<std::int16_t, kProblemCapacity> key{};
    for (int i = 0; i < kProblemCapacity; ++i) {
        index[i] = static_cast<std::int16_t>(i);
        key[i] = static_cast<std::int16_t>(pc::Random(1000));
    }

    // Random order: a stable bubble sort by key shuffles the indexes.
    if (OrderValueOfDrill(letter) == 0) {
        for (int pass = 1; pass <= kProblemCapacity - 1; ++pass) {
            for (int j = 1; j <= kProblemCapacity - pass; ++j) {
                if (key[j - 1] > key[j]) {
                    std::swap(key[j - 1], key[j]);
                    std::swap(index[j - 1], index[j]);
                }
            }
        }
    }

    std::array<profile::OperationSettings, 4> ranges{};
    for (int op = profile::kAddition; op <= profile::kDivision; ++op) {
        ranges[op - 1] = UsableRanges(workingProfile[op - 1], op);
    }

    for (int i = 0; i < drillTotal; ++i) {
        const std::int16_t k = index[i];
        const int operation = OperationOfProblem(letter, key[i]);
        const auto& s = ranges[operation - 1];
        // Range 1 varies fastest with k, Range 2 slowest.
        const int span1 = s.range1High - s.range1Low + 1;
        const int span2 = s.range2High - s.range2Low + 1;
        const auto x = static_cast<std::int16_t>(s.range1Low + k % span1);
        const auto y = static_cast<std::int16_t>(s.range2Low + (k / span1) % span2);
        FillProblem(i, operation, x, y);
    }
}

}  // namespace drill
