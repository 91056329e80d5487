/*
 * Checks how a drill's problems follow from the working profile, the operation number, the total
 * and the time of day. The generation tests plant ranges or an order in the profile, call
 * Generate, and compare the problems with values worked out by hand or with a fresh draw of the
 * random keys. Combination k takes its range 1 value from k mod the size of range 1 and its range
 * 2 value from the quotient, starting over when the combinations run out. Operation numbers 5, 6
 * and 7 mix the first two, the last two and all four operations. Profile, total and problem set
 * are globals, so settings must be in place before Generate runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "drill/problem_set.h"
#include "drill/program_state.h"
#include "engine_support.h"
#include "platform/clock.h"
#include "profile/student_record.h"

namespace {

using drill::problemSet;
using enginetest::Machine;

using Problem = std::tuple<int, char, int, int>;  // first, sign, second, answer

Problem At(int i) {
    return {problemSet.firstOperand[i], problemSet.sign[i], problemSet.secondOperand[i], problemSet.answer[i]};
}

// The total is read back from the global after the generation because that call can lower it: a
// request for 250 yields 100 problems. The result is a copy, so two generations can be compared
// although the second overwrites the problem set.
std::vector<Problem> Generate(int operation, int total) {
    drill::operationNumber = static_cast<std::int16_t>(operation);
    drill::drillTotal = static_cast<std::int16_t>(total);
    drill::GenerateProblemSet();
    std::vector<Problem> problems;
    for (int i = 0; i < drill::drillTotal; ++i) problems.push_back(At(i));
    return problems;
}

// Operations are numbered from 1 and the profile from 0, hence the shift. Only 1 to 4 are valid
// here; the mixed drills 5 to 7 have no entry of their own and draw on these four.
profile::OperationSettings& Settings(int operation) { return drill::workingProfile[operation - 1]; }

void SetOrder(int operation, int order) { Settings(operation).order = static_cast<std::int16_t>(order); }

// Bounds are stored as given, neither ordered nor limited, so a test can plant odd values. Range 1
// holds the first operand of + and x, but the number taken away or divided by for - and /; range 2
// holds the second operand or, for - and /, the answer.
void SetRanges(int operation, int r1Low, int r1High, int r2Low, int r2High) {
    auto& s = Settings(operation);
    s.range1Low = static_cast<std::int16_t>(r1Low);
    s.range1High = static_cast<std::int16_t>(r1High);
    s.range2Low = static_cast<std::int16_t>(r2Low);
    s.range2High = static_cast<std::int16_t>(r2High);
}

// The keys the generation draws, in drawing order: the same time of day gives
// the same seed, and the virtual clock does not move during a generation.
std::vector<int> KeysOfThisMoment() {
    // Without the reseeding the draws would continue after the generation's own and not line up
    // with its keys.
    pc::Randomize();
    std::vector<int> keys;
    for (int i = 0; i < 100; ++i) keys.push_back(pc::Random(1000));
    return keys;
}

// A problem is consistent with its sign and the operation's ranges.
void ExpectWellFormed(const Problem& p, int r1Low, int r1High, int r2Low, int r2High) {
    const auto [first, sign, second, answer] = p;
    switch (sign) {
        case '+':
            EXPECT_EQ(answer, first + second);
            EXPECT_TRUE(first >= r1Low && first <= r1High) << first;
            EXPECT_TRUE(second >= r2Low && second <= r2High) << second;
            break;
        // The first operand is the derived one here: taking away 7 with answer 3 gives 10. It is
        // checked only through the sum and may exceed both ranges.
        case '-':
            EXPECT_EQ(first, second + answer);
            EXPECT_TRUE(second >= r1Low && second <= r1High) << second;
            EXPECT_TRUE(answer >= r2Low && answer <= r2High) << answer;
            break;
        case 'x':
            EXPECT_EQ(answer, first * second);
            EXPECT_TRUE(first >= r1Low && first <= r1High) << first;
            EXPECT_TRUE(second >= r2Low && second <= r2High) << second;
            break;
        case '/':
            EXPECT_EQ(first, second * answer);
            EXPECT_TRUE(second >= r1Low && second <= r1High) << second;
            EXPECT_TRUE(answer >= r2Low && answer <= r2High) << answer;
            break;
        default: ADD_FAILURE() << "sign " << sign;
    }
}

class ProblemSetTest : public ::testing::Test {
protected:
    // Built afresh for each test, before its body runs. Its constructor resets the engine, so
    // settings left in the globals by an earlier test don't carry over.
    Machine machine;
};

TEST_F(ProblemSetTest, EngineStartEmptiesNameFlagsAndProfile) {
    drill::pupilName = "ANNA";
    drill::escFlag = true;
    drill::hintFlag = true;
    Settings(2).range1High = 3;
    drill::ResetDrillEngine();
    EXPECT_EQ(drill::pupilName, "");
    EXPECT_FALSE(drill::escFlag);
    EXPECT_FALSE(drill::hintFlag);
    EXPECT_EQ(drill::workingProfile[1].range1High, profile::DefaultProfile()[1].range1High);
    for (int op = 0; op < 4; ++op) {
        // Settings are numbered from 1, unlike the profile index in the outer loop.
        for (int j = 1; j <= 8; ++j) {
            EXPECT_EQ(profile::Setting(drill::workingProfile[op], j),
                      profile::Setting(profile::DefaultProfile()[op], j));
        }
    }
}

TEST_F(ProblemSetTest, SortedAdditionRunsRangeOneFastest) {
    SetRanges(1, 0, 9, 0, 9);
    SetOrder(1, 1);
    const std::vector<Problem> expected = {{0, '+', 0, 0}, {1, '+', 0, 1}, {2, '+', 0, 2}, {3, '+', 0, 3},
                                           {4, '+', 0, 4}, {5, '+', 0, 5}, {6, '+', 0, 6}, {7, '+', 0, 7},
                                           {8, '+', 0, 8}, {9, '+', 0, 9}, {0, '+', 1, 1}, {1, '+', 1, 2}};
    EXPECT_EQ(Generate(1, 12), expected);
    // A sorted single drill is the same every time.
    EXPECT_EQ(Generate(1, 12), expected);
}

TEST_F(ProblemSetTest, SortedSubtractionAndMultiplication) {
    SetRanges(2, 0, 9, 0, 9);
    SetOrder(2, 1);
    auto sub = Generate(2, 100);
    // Problem k: x = k mod 10 taken away, answer y = k div 10.
    EXPECT_EQ(sub[0], Problem(0, '-', 0, 0));
    EXPECT_EQ(sub[37], Problem(10, '-', 7, 3));
    EXPECT_EQ(sub[99], Problem(18, '-', 9, 9));
    for (const auto& p : sub) EXPECT_GE(std::get<3>(p), 0);

    SetRanges(3, 2, 4, 5, 6);
    SetOrder(3, 1);
    // Ranges 2..4 and 5..6 give 3 * 2 = 6 combinations, so problems 6 and 7 repeat problems 0 and
    // 1.
    auto mul = Generate(3, 8);
    const std::vector<Problem> expected = {{2, 'x', 5, 10}, {3, 'x', 5, 15}, {4, 'x', 5, 20}, {2, 'x', 6, 12},
                                           {3, 'x', 6, 18}, {4, 'x', 6, 24}, {2, 'x', 5, 10}, {3, 'x', 5, 15}};
    EXPECT_EQ(mul, expected);
}

TEST_F(ProblemSetTest, SortedDivisionRepeatsAfterNinety) {
    drill::workingProfile = profile::DefaultProfile();
    SetRanges(4, 1, 9, 0, 9);
    SetOrder(4, 1);
    const auto div = Generate(4, 100);
    EXPECT_EQ(div[0], Problem(0, '/', 1, 0));
    EXPECT_EQ(div[10], Problem(2 * 1, '/', 2, 1));  // k mod 9 = 1, k div 9 = 1
    // For k = 89, 89 mod 9 = 8 gives divisor 9 and 89 div 9 = 9 gives answer 9, so the dividend is
    // 81. This is the last of the 9 * 10 combinations.
    EXPECT_EQ(div[89], Problem(81, '/', 9, 9));
    for (int i = 90; i < 100; ++i) EXPECT_EQ(div[i], div[i - 90]) << i;
    // The first 90 are all different.
    EXPECT_EQ(std::set<Problem>(div.begin(), div.begin() + 90).size(), 90u);
}

TEST_F(ProblemSetTest, RandomOrderDrawsDistinctProblemsFromAllHundred) {
    SetRanges(1, 0, 9, 0, 9);
    SetOrder(1, 0);
    const auto ten = Generate(1, 10);
    EXPECT_EQ(std::set<Problem>(ten.begin(), ten.end()).size(), 10u);
    // Not simply the first ten combinations, which all have 0 as second operand.
    EXPECT_TRUE(std::any_of(ten.begin(), ten.end(), [](const Problem& p) { return std::get<2>(p) > 0; }));

    // With the total equal to the number of combinations, drawing without repetition must yield
    // each one exactly once.
    const auto all = Generate(1, 100);
    EXPECT_EQ(std::set<Problem>(all.begin(), all.end()).size(), 100u);
    for (const auto& p : all) ExpectWellFormed(p, 0, 9, 0, 9);
}

TEST_F(ProblemSetTest, RandomOrderFollowsTheKeysAscending) {
    SetRanges(1, 0, 9, 0, 9);
    SetOrder(1, 0);
    const auto problems = Generate(1, 100);
    const auto keys = KeysOfThisMoment();
    // Problem i is combination k = first + 10 * second; its key stood at k.
    // A stable sort by key puts keys in ascending order, ties by index.
    for (int i = 1; i < 100; ++i) {
        // Turns the operands back into k, which works only because both ranges start at 0 and
        // range 1 has ten values: 7 + 3 is k = 37.
        const int kPrev = std::get<0>(problems[i - 1]) + 10 * std::get<2>(problems[i - 1]);
        const int k = std::get<0>(problems[i]) + 10 * std::get<2>(problems[i]);
        // Keys can repeat among 100 draws from 1000 values, so the index has to decide between
        // equal ones; an unstable sort could exchange them.
        EXPECT_TRUE(keys[kPrev] < keys[k] || (keys[kPrev] == keys[k] && kPrev < k)) << "position " << i;
    }
}

TEST_F(ProblemSetTest, MixedDrillSortedAsSoonAsOneOperationIsSorted) {
    SetRanges(1, 0, 9, 0, 9);
    SetRanges(2, 0, 9, 0, 9);
    SetOrder(1, 0);
    SetOrder(2, 1);
    const auto problems = Generate(5, 100);
    const auto keys = KeysOfThisMoment();
    for (int i = 0; i < 100; ++i) {
        const int x = i % 10, y = i / 10;
        // In sorted order the keys stay in their places and serve only to choose the operation.
        // Problem 37 is 7 + 3 = 10 on an even key and 10 - 7 = 3 on an odd one.
        const Problem expected = keys[i] % 2 == 0 ? Problem(x, '+', y, x + y) : Problem(x + y, '-', x, y);
        EXPECT_EQ(problems[i], expected) << "problem " << i << " key " << keys[i];
    }
}

TEST_F(ProblemSetTest, MixedOrderValuesAreSummed) {
    // 1 + (-1) = 0: a foreign file can make a mixed drill random this way.
    SetOrder(3, 1);
    SetOrder(4, -1);
    SetRanges(3, 0, 9, 0, 9);
    SetRanges(4, 1, 9, 0, 9);
    const auto problems = Generate(6, 100);
    const auto keys = KeysOfThisMoment();
    auto sortedKeys = keys;
    std::sort(sortedKeys.begin(), sortedKeys.end());
    // Random order: the operation follows the parity of the sorted keys.
    for (int i = 0; i < 100; ++i) {
        // Only the sign is compared, so sorting the bare key values is enough: equal keys have
        // equal parity, whichever came first.
        EXPECT_EQ(std::get<1>(problems[i]), sortedKeys[i] % 2 == 0 ? 'x' : '/') << i;
    }
}

// One-value ranges leave a single possible problem per operation, so the combination number drops
// out and a problem built from another operation's ranges shows at once.
TEST_F(ProblemSetTest, AllMixedUpUsesEachOperationsOwnRanges) {
    SetRanges(1, 1, 1, 2, 2);  // 1 + 2
    SetRanges(2, 3, 3, 4, 4);  // 7 - 3
    SetRanges(3, 5, 5, 6, 6);  // 5 x 6
    SetRanges(4, 8, 8, 7, 7);  // 56 / 8
    for (int op = 1; op <= 4; ++op) SetOrder(op, 0);
    const auto problems = Generate(7, 100);
    const auto keys = KeysOfThisMoment();
    auto sortedKeys = keys;
    std::sort(sortedKeys.begin(), sortedKeys.end());
    const Problem byOperation[4] = {{1, '+', 2, 3}, {7, '-', 3, 4}, {5, 'x', 6, 30}, {56, '/', 8, 7}};
    std::set<char> signs;
    for (int i = 0; i < 100; ++i) {
        // The remainder of the sorted key picks operation 1 to 4: a key of 998 leaves 2 and gives
        // 5 x 6.
        EXPECT_EQ(problems[i], byOperation[sortedKeys[i] % 4]) << i;
        signs.insert(std::get<1>(problems[i]));
    }
    // Fails if the keys never reach one of the operations, since its table entry would then go
    // unchecked.
    EXPECT_EQ(signs.size(), 4u);
}

TEST_F(ProblemSetTest, EqualBoundsGiveTheSameNumberEverywhere) {
    SetRanges(1, 4, 4, 0, 9);
    SetOrder(1, 0);
    for (const auto& p : Generate(1, 30)) EXPECT_EQ(std::get<0>(p), 4);
    // Range 2 of a division is the answer, so 6..6 fixes the quotient while the dividend varies
    // with the divisor from 6 to 54.
    SetRanges(4, 1, 9, 6, 6);
    SetOrder(4, 0);
    for (const auto& p : Generate(4, 30)) EXPECT_EQ(std::get<3>(p), 6);
}

// The used bounds follow from the stored ones in two steps: each is held to 0..9, or 1..9 for a
// divisor, then a crossed pair is swapped. Stored 30000..-30000 becomes 9..0 and then 0..9.
struct HostileCase {
    int operation;
    int r1Low, r1High, r2Low, r2High;  // as stored
    int u1Low, u1High, u2Low, u2High;  // as used
};

TEST_F(ProblemSetTest, ForeignRangesAreHeldAndSwappedWithoutTouchingTheProfile) {
    const HostileCase cases[] = {
        {1, -5, 20, 0, 9, 0, 9, 0, 9},
        {1, 7, 2, 9, 3, 2, 7, 3, 9},  // crossed bounds are swapped
        {2, 30000, -30000, 12, 15, 0, 9, 9, 9},
        {3, -1, -1, 100, 200, 0, 0, 9, 9},
        {4, 0, 0, 0, 9, 1, 1, 0, 9},  // no divisor of 0
        {4, -3, 12, 5, 1, 1, 9, 1, 5},
        {4, 9, 0, 0, 0, 1, 9, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "operation " << c.operation << " ranges " << c.r1Low << ".." << c.r1High
                                        << ", " << c.r2Low << ".." << c.r2High);
        drill::ResetDrillEngine();
        SetRanges(c.operation, c.r1Low, c.r1High, c.r2Low, c.r2High);
        SetOrder(c.operation, 0);
        // A copy, not a reference: it has to keep the stored values to show that the generation
        // didn't write the held bounds back.
        const auto stored = Settings(c.operation);
        const auto problems = Generate(c.operation, 100);
        std::set<int> r1, r2;
        for (const auto& p : problems) {
            ExpectWellFormed(p, c.u1Low, c.u1High, c.u2Low, c.u2High);
            const auto [first, sign, second, answer] = p;
            const bool r1First = sign == '+' || sign == 'x';
            r1.insert(r1First ? first : second);
            r2.insert(r1First ? second : answer);
            EXPECT_LE(answer, 99);
        }
        // Every value of the held ranges occurs.
        EXPECT_EQ(static_cast<int>(r1.size()), c.u1High - c.u1Low + 1);
        // At most 10 * 10 combinations exist and 100 problems are generated, so even the widest
        // ranges complete a full cycle.
        EXPECT_EQ(static_cast<int>(r2.size()), c.u2High - c.u2Low + 1);
        const auto after = Settings(c.operation);
        for (int j = 1; j <= 8; ++j) EXPECT_EQ(profile::Setting(after, j), profile::Setting(stored, j));
    }
}

TEST_F(ProblemSetTest, TotalAboveHundredIsHeldToHundred) {
    SetOrder(1, 1);
    const auto problems = Generate(1, 250);
    EXPECT_EQ(drill::drillTotal, 100);
    EXPECT_EQ(problems.size(), 100u);
    // No ranges are set in this test, so the result rests on the default profile running additions
    // over 0..9 in both ranges.
    EXPECT_EQ(problems[99], Problem(9, '+', 9, 18));
}

}  // namespace
