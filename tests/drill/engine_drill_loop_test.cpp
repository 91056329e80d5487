/*
 * Plays scripted key presses through the drill loop on a headless machine and checks the counters,
 * the screen pixels, the tones and the virtual time that passed. Each test calls Start, which
 * builds a machine and loads problems and settings, then lets Run carry the drill to its end or
 * calls WaitForAnswerKey directly for a single key. Results are read from the globals in `drill`
 * and from the backend of the current machine. Start overwrites the profile of every operation, so
 * a test that needs other values must set them after Start and before the run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drill/drill_loop.h"
#include "drill/problem_set.h"
#include "drill/program_state.h"
#include "engine_support.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/runtime.h"
#include "scratch_folder.h"

namespace {

using namespace enginetest;
using pc::gfx::PixelAt;

// Timer 5 gives a bar of 440 steps of 10 ms; timer 0 means no limit. Sound 0 is silent, 1 and up
// play the chirp for a right answer, 2 adds a tune for a wrong one, and 3 and 4 add the tone while
// the bar runs.
struct Settings {
    int timer;
    int sound;
};

class DrillLoopTest : public ::testing::Test {
protected:
    // A fresh machine running `script`, with the board of `problems` drawn
    // as the drill starts it. Every operation gets `settings`.
    void Start(std::string_view script, const std::vector<std::vector<int>>& problems, const std::vector<char>& signs,
               Settings settings = {5, 0}) {
        machine.reset();  // detach the old machine before the new one attaches
        machine = std::make_unique<Machine>(script);
        machine->OpenGraphics();
        for (std::size_t i = 0; i < problems.size(); ++i) {
            SetProblem(static_cast<int>(i), problems[i][0], signs[i], problems[i][1], problems[i][2]);
        }
        // The total comes from the list, so a test that passes an empty list has to place its
        // problem itself.
        drill::drillTotal = static_cast<std::int16_t>(problems.size());
        drill::pupilName = "ANNA";
        for (auto& s : drill::workingProfile) {
            s.timer = static_cast<std::int16_t>(settings.timer);
            s.sound = static_cast<std::int16_t>(settings.sound);
        }
    }

    // Runs the drill; the exit code when the program was ended (90: the key
    // script ran out while the drill waited), else -1.
    int Run() {
        try {
            drill::RunDrill();
        } catch (const pc::ProgramExit& e) {
            // A script that runs dry ends the program by exception, which keeps a drill that still
            // waits for a key from hanging the test.
            return e.code;
        }
        return -1;
    }

    // The reference belongs to the current machine and dies with it at the next Start.
    pc::headless::HeadlessBackend& backend() { return *machine->backend; }

    // Declared before the machine, so it is destroyed after it: the folder outlasts the machine
    // that runs in it.
    ScratchFolder folder;  // the drill writes Answers into its folder
    std::unique_ptr<Machine> machine;
};

// The reward for a right answer: (5000 - 3100) / 100 + 1 = 20 rising tones, without the silences
// around them.
std::vector<int> Chirp() {
    std::vector<int> tones;
    for (int hz = 3100; hz <= 5000; hz += 100) tones.push_back(hz);
    return tones;
}

TEST_F(DrillLoopTest, RightAnswerSolvesTheCardWithAChirp) {
    Start("type 7\n", {{3, 4, 7}}, {'+'}, {5, 1});
    // Left-over values on purpose: the run must start its error count from 0 and must end with the
    // hint flag down.
    drill::errorCount = 5;
    drill::hintFlag = true;
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(drill::completedCount, 1);
    EXPECT_EQ(drill::errorCount, 0);
    EXPECT_FALSE(drill::escFlag);
    EXPECT_FALSE(drill::hintFlag);

    // Card 0 solved: element 4 colours with the answer.
    EXPECT_EQ(PixelAt(7, 5), kBrown);
    EXPECT_EQ(PixelAt(8, 6), kBlack);
    EXPECT_TRUE(TextAt(10, 32, " 7", kBrown));
    // The large problem and the typed digit in the units cell, element 5.
    EXPECT_TRUE(TextAt(350, 50, " 3", kBrown, 12));
    EXPECT_TRUE(TextAt(350, 150, "+4", kBrown, 12));
    EXPECT_TRUE(TextAt(445, 280, "7", kBrown, 12));
    EXPECT_TRUE(NoPixelOf(350, 280, 444, 375, kBrown));

    // Stop, then 20 tones of 5 ms rising to 5000 Hz, then silence.
    std::vector<SoundEvent> expected = {{0, 0}};
    // Each pair is a time in ms and a frequency: i = 1 gives 3100 Hz at 0 ms, i = 20 gives 5000 Hz
    // at 95 ms, and the silence follows at 100 ms.
    for (int i = 1; i <= 20; ++i) expected.push_back({5 * (i - 1), 3000 + 100 * i});
    expected.push_back({100, 0});
    EXPECT_EQ(SoundEvents(backend()), expected);
    EXPECT_EQ(backend().ElapsedMs(), 100);
}

TEST_F(DrillLoopTest, NameBarAndWayOutBox) {
    Start("key Esc\n", {{3, 4, 7}}, {'+'});
    EXPECT_EQ(Run(), -1);
    // w = 639 div 5 + 4 x 16 = 191, left = (639 - 191) div 2 = 224.
    EXPECT_TRUE(AllPixelsOf(224, 455, 224 + 191, 459, kLightGrey));
    // The bar's last column is 224 + 191 = 415, so 223 and 416 are the first columns outside it,
    // as 454 and 476 are the first rows.
    EXPECT_EQ(PixelAt(223, 465), kRed);
    EXPECT_EQ(PixelAt(416, 465), kRed);
    EXPECT_EQ(PixelAt(300, 454), kRed);
    EXPECT_EQ(PixelAt(300, 476), kRed);
    EXPECT_TRUE(TextAt(224 + 63, 460, "ANNA", kBlue, 2));
    EXPECT_TRUE(AllPixelsOf(350, 5, 550, 9, kLightGrey));
    EXPECT_EQ(PixelAt(349, 12), kRed);
    EXPECT_EQ(PixelAt(551, 12), kRed);
    EXPECT_TRUE(TextAt(390, 10, "Use Esc to Exit", kBlue));
}

TEST_F(DrillLoopTest, TimerBarEmptiesFromTheTop) {
    // 200 steps of 10 ms have passed when the key arrives.
    Start("wait 2000\ntype 7\n", {{3, 4, 7}}, {'+'});
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(drill::errorCount, 0);
    EXPECT_EQ(backend().ElapsedMs(), 2000);
    EXPECT_EQ(PixelAt(612, 5), kGreen);  // strip, element 3 background
    EXPECT_EQ(PixelAt(639, 470), kGreen);
    EXPECT_EQ(PixelAt(609, 300), kRed);
    // One row empties per step: after 200 steps from row 20 the last emptied row is 220, and 221
    // is the first still full.
    EXPECT_TRUE(AllPixelsOf(620, 19, 630, 220, kGreen));      // emptied rows
    EXPECT_TRUE(AllPixelsOf(620, 221, 630, 460, kLightRed));  // still full
    EXPECT_EQ(PixelAt(619, 300), kGreen);
    EXPECT_EQ(PixelAt(631, 300), kGreen);
}

// `errors` counts timeouts as well as wrong digits; `elapsed` is the virtual time in ms for the
// whole run.
struct TimingCase {
    const char* script;
    int errors;
    long long elapsed;
    const char* why;
};

// With the key at 4401 the first bar ends at 4400, and the retry sees the key after its first 50
// ms step, at 4450. With the key at 9000 the retry has taken 4600 / 50 = 92 steps; a bar at normal
// speed would have ended at 8800 and added a second error. In the case with the ignored key, a
// restarted bar would have lasted from 2000 to 6400 and given no error at all.
TEST_F(DrillLoopTest, TimerRunsOutAfter440StepsAndSlowerOnRetry) {
    // Timer 5: a full bar is 440 x 10 ms; after a mistake 440 x 50 ms.
    const TimingCase cases[] = {
        {"wait 4400\ntype 7\n", 0, 4400, "key seen as the bar ends"},
        {"wait 4401\ntype 7\n", 1, 4450, "timeout, then the slow retry sees the key"},
        {"wait 9000\ntype 7\n", 1, 9000, "the retry bar runs five times slower"},
        {"wait 2000\ntype a\nwait 3000\ntype 7\n", 1, 5000, "an ignored key does not restart the bar"},
        {"key F1\ntype a\ntype 7\n", 0, 0, "extended and other keys are ignored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A new machine for each case, so that its elapsed time counts from 0.
        Start(c.script, {{3, 4, 7}}, {'+'});
        EXPECT_EQ(Run(), -1);
        EXPECT_EQ(drill::completedCount, 1);
        EXPECT_EQ(drill::errorCount, c.errors);
        EXPECT_EQ(backend().ElapsedMs(), c.elapsed);
    }
}

TEST_F(DrillLoopTest, NextProblemAfterARetryRunsAtNormalSpeed) {
    Start("wait 4401\ntype 7\nwait 5000\ntype 2\n", {{3, 4, 7}, {1, 1, 2}}, {'+', '+'});
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(drill::completedCount, 2);
    // Problem 2's bar runs out at 4450 + 4400, before the key at 9450.
    EXPECT_EQ(drill::errorCount, 2);
    // The second timeout falls at 8850, and 12 retry steps of 50 ms lead exactly to 9450. Had the
    // slow speed carried over, problem 2 would have had 22000 ms and the count would have stayed
    // at 1.
    EXPECT_EQ(backend().ElapsedMs(), 9450);
}

TEST_F(DrillLoopTest, NoTimeLimitWithTimerZero) {
    Start("wait 100000\ntype 7\n", {{3, 4, 7}}, {'+'}, {0, 3});
    drill::errorCount = 0;
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(drill::completedCount, 1);
    EXPECT_EQ(drill::errorCount, 0);
    // The wait itself, then the chirp of 20 tones of 5 ms.
    EXPECT_EQ(backend().ElapsedMs(), 100000 + 100);
    EXPECT_TRUE(AllPixelsOf(620, 20, 630, 460, kLightRed));  // no animation
    EXPECT_EQ(Tones(backend()), Chirp());                    // no timer tone
}

TEST_F(DrillLoopTest, WrongAnswerCountsShowsHintAndAsksAgain) {
    // Without a time limit the retry waits until the script runs out, so the screen is left as the
    // retry shows it.
    Start("type 5\n", {{3, 4, 7}}, {'+'}, {0, 0});
    EXPECT_EQ(Run(), pc::headless::kExitScriptEnded);
    EXPECT_EQ(drill::errorCount, 1);
    EXPECT_EQ(drill::completedCount, 0);
    EXPECT_TRUE(drill::hintFlag);
    // Hint frame in the current problem's foreground, dots of 3 + 4.
    EXPECT_EQ(PixelAt(11, 100), kBrown);
    EXPECT_EQ(PixelAt(310, 100), kBrown);
    EXPECT_EQ(PixelAt(285 - 9, 100), kLightCyan);
    // The retry shows the problem again with the typed digit wiped.
    EXPECT_TRUE(TextAt(350, 50, " 3", kBrown, 12));
    EXPECT_TRUE(NoPixelOf(445, 280, 540, 375, kBrown));
}

TEST_F(DrillLoopTest, RightAnswerAfterHintClearsIt) {
    Start("type 5\ntype 7\n", {{3, 4, 7}}, {'+'});
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(drill::errorCount, 1);
    EXPECT_EQ(drill::completedCount, 1);
    EXPECT_FALSE(drill::hintFlag);
    EXPECT_TRUE(AllPixelsOf(10, 50, 310, 250, kRed));
    EXPECT_TRUE(TextAt(10, 32, " 7", kBrown));
}

TEST_F(DrillLoopTest, CardUnderTheHintIsNotRedrawnOnRetry) {
    // Twelve problems answered with 0 bring the drill to card 12, the third card of the second
    // row, which the hint area covers.
    std::vector<std::vector<int>> problems(12, {0, 0, 0});
    problems.push_back({3, 4, 7});
    Start("type 000000000000\ntype 5\n", problems, std::vector<char>(13, '+'), {0, 0});
    EXPECT_EQ(Run(), pc::headless::kExitScriptEnded);
    EXPECT_EQ(drill::completedCount, 12);
    EXPECT_EQ(drill::errorCount, 1);
    // Card 12 (box (67,50)-(93,87)) lies under the hint and stays covered.
    EXPECT_EQ(PixelAt(80, 60), kMagenta);
    EXPECT_EQ(PixelAt(67, 70), kMagenta);
}

TEST_F(DrillLoopTest, KeysTypedBeforeTheRetryAreDiscarded) {
    Start("type 5\nahead type 7\n", {{3, 4, 7}}, {'+'}, {0, 0});
    // A 7 that survived the wrong answer would have solved the retry, and Run would have returned
    // -1.
    EXPECT_EQ(Run(), pc::headless::kExitScriptEnded);
    EXPECT_EQ(drill::completedCount, 0);
    EXPECT_EQ(drill::errorCount, 1);
}

TEST_F(DrillLoopTest, TypeAheadSurvivesARightAnswer) {
    Start("type 7\nahead type 2\n", {{3, 4, 7}, {1, 1, 2}}, {'+', '+'});
    // Here the early key must be kept: without the 2 the script would run out at the second
    // problem and Run would return 90.
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(drill::completedCount, 2);
    EXPECT_EQ(drill::errorCount, 0);
}

TEST_F(DrillLoopTest, SingleDigitAnswersTakeOneKey) {
    Start("type 0\n", {{0, 0, 0}}, {'+'});
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(drill::completedCount, 1);

    // For the answer 7 a typed 0 is a wrong answer, not a leading zero, so it costs one error and
    // the 7 answers the retry.
    Start("type 0\ntype 7\n", {{3, 4, 7}}, {'+'});
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(drill::errorCount, 1);
    EXPECT_EQ(drill::completedCount, 1);
}

TEST_F(DrillLoopTest, TwoDigitAnswerTensThenUnits) {
    Start("type 1\ntype 2\n", {{9, 3, 12}}, {'+'});
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(drill::completedCount, 1);
    EXPECT_EQ(drill::errorCount, 0);
    EXPECT_TRUE(TextAt(350, 280, "1", kBrown, 12));
    EXPECT_TRUE(TextAt(445, 280, "2", kBrown, 12));
    EXPECT_TRUE(TextAt(10, 32, "12", kBrown));
}

TEST_F(DrillLoopTest, UnitsDigitGetsAFreshBar) {
    // Either wait alone fits in one bar of 4400 ms, both together do not.
    Start("wait 3000\ntype 1\nwait 3000\ntype 2\n", {{9, 3, 12}}, {'+'});
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(drill::completedCount, 1);
    EXPECT_EQ(drill::errorCount, 0);
    EXPECT_EQ(backend().ElapsedMs(), 6000);
}

TEST_F(DrillLoopTest, WrongTensDigitIsJudgedAtOnce) {
    // '3' is wrong at once; '2' then stands as the tens digit of the retry.
    Start("type 3\ntype 2\n", {{9, 3, 12}}, {'+'}, {0, 0});
    EXPECT_EQ(Run(), pc::headless::kExitScriptEnded);
    // Two errors show that no units digit was awaited: 3 and 2 read together as one answer would
    // have cost only one.
    EXPECT_EQ(drill::errorCount, 2);
    EXPECT_EQ(drill::completedCount, 0);

    // A wrong units digit after a right tens digit.
    Start("type 1\ntype 3\n", {{9, 3, 12}}, {'+'}, {0, 0});
    EXPECT_EQ(Run(), pc::headless::kExitScriptEnded);
    EXPECT_EQ(drill::errorCount, 1);
}

TEST_F(DrillLoopTest, EscEndsTheDrill) {
    Start("type 7\nkey Esc\n", {{3, 4, 7}, {1, 1, 2}, {2, 2, 4}}, {'+', '+', '+'});
    // Esc is a normal return of the drill, not a program exit; the flag tells it apart from a
    // finished set.
    EXPECT_EQ(Run(), -1);
    EXPECT_TRUE(drill::escFlag);
    EXPECT_EQ(drill::completedCount, 1);
    EXPECT_EQ(drill::errorCount, 0);

    // Esc after a right tens digit: the problem is not counted.
    Start("type 1\nkey Esc\n", {{9, 3, 12}}, {'+'});
    EXPECT_EQ(Run(), -1);
    EXPECT_TRUE(drill::escFlag);
    EXPECT_EQ(drill::completedCount, 0);
    EXPECT_EQ(drill::errorCount, 0);
}

TEST_F(DrillLoopTest, EachProblemUsesItsOwnOperationsSound) {
    Start("type 7\ntype 4\n", {{3, 4, 7}, {7, 3, 4}}, {'+', '-'});
    // Set after Start, which gives every operation the same level. One chirp in all then shows
    // that the level is looked up for each problem.
    drill::workingProfile[0].sound = 0;  // Addition silent
    drill::workingProfile[1].sound = 1;  // Subtraction rewarded
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(drill::completedCount, 2);
    EXPECT_EQ(Tones(backend()), Chirp());
}

TEST_F(DrillLoopTest, WrongAnswerTuneFollowsTheRandomNumber) {
    const struct {
        int low, high;
        std::vector<int> tones;  // the tune's notes above 18 Hz
    } tunes[] = {
        {0, 19, {40, 25}},
        {20, 39, {300, 200, 100, 80, 60, 40, 30, 20, 20}},
        {40, 59, {20, 30, 40, 50, 60, 70, 80, 100, 120, 140, 160, 190, 220, 250}},
        {60, 79, {520, 430, 550, 520, 420}},
        {80, 99, {60, 40, 20, 30, 30, 35, 40, 30, 40}},
    };
    for (const auto& t : tunes) {
        // A seed whose first draw lies in the tune's band.
        std::uint32_t seed = 0;
        // Each band covers 20 of the 100 possible draws. The search spends the first draw of the
        // seed it finds, so the seed is set again just before the run; the drill's first draw then
        // picks the tune.
        for (;; ++seed) {
            pc::SetRandSeed(seed);
            const int r = pc::Random(100);
            if (r >= t.low && r <= t.high) break;
        }
        SCOPED_TRACE(testing::Message() << "band " << t.low << "-" << t.high);
        Start("type 5\ntype 7\n", {{3, 4, 7}}, {'+'}, {5, 2});
        pc::SetRandSeed(seed);
        EXPECT_EQ(Run(), -1);
        std::vector<int> expected = t.tones;
        // The 7 answers the retry, so the chirp follows the tune.
        for (int hz : Chirp()) expected.push_back(hz);
        EXPECT_EQ(Tones(backend()), expected);
    }
}

TEST_F(DrillLoopTest, SilentLevelPlaysNothing) {
    Start("type 5\ntype 7\n", {{3, 4, 7}}, {'+'}, {5, 0});
    EXPECT_EQ(Run(), -1);
    EXPECT_TRUE(Tones(backend()).empty());
}

// The tone needs level 3 or higher, no hint on the screen, and ten times the errors greater than
// the completed problems.
struct AnnoyCase {
    int sound, completed, errors;
    bool hint;
    bool tone;
};

TEST_F(DrillLoopTest, AnnoyToneWhileTheBarRuns) {
    const AnnoyCase cases[] = {
        {3, 12, 1, false, false},                                                  // 10 is not greater than 12
        {3, 12, 2, false, true},                                                   // 20 > 12
        {3, 0, 0, false, false},                                                   // never before the first error
        {3, 0, 1, false, true},   {4, 0, 1, false, true}, {3, 0, 1, true, false},  // no tone on a retry
        {2, 0, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sound " << c.sound << " completed " << c.completed << " errors "
                                        << c.errors << " hint " << c.hint);
        Start("wait 30\ntype 7\n", {}, {}, {5, c.sound});
        // The current problem is the one at index `completedCount`, so it goes into that slot. The
        // direct call skips RunDrill, so the counters and flags are set by hand too.
        SetProblem(c.completed, 3, '+', 4, 7);
        drill::completedCount = static_cast<std::int16_t>(c.completed);
        drill::errorCount = static_cast<std::int16_t>(c.errors);
        drill::hintFlag = c.hint;
        drill::escFlag = false;
        pc::gfx::SetColor(kBrown);
        pc::gfx::SetLineThickness(3);
        // Start values that differ from the expected results, so an output the call leaves
        // untouched fails the test.
        std::uint8_t key = 0;
        std::int16_t digit = -1;
        bool timedOut = true;
        drill::WaitForAnswerKey(key, digit, timedOut);
        EXPECT_EQ(key, '7');
        EXPECT_EQ(digit, 7);
        EXPECT_FALSE(timedOut);
        EXPECT_EQ(pc::gfx::GetColor(), kBrown);
        if (c.tone) {
            // 2y + 200 Hz from y = 20, each step's tone stopped after 10 ms.
            const std::vector<SoundEvent> expected = {{0, 240}, {10, 0}, {10, 242}, {20, 0}, {20, 244}, {30, 0}};
            EXPECT_EQ(SoundEvents(backend()), expected);
        } else {
            EXPECT_TRUE(Tones(backend()).empty());
        }
    }
}

TEST_F(DrillLoopTest, WaitReportsEscAndTimeout) {
    Start("key Esc\n", {{3, 4, 7}}, {'+'});
    drill::completedCount = 0;
    drill::escFlag = false;
    std::uint8_t key = 0;
    std::int16_t digit = -1;
    // Starts true so that the Esc path has to clear it; the timeout below then has to raise it
    // again.
    bool timedOut = true;
    drill::WaitForAnswerKey(key, digit, timedOut);
    EXPECT_TRUE(drill::escFlag);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(key, 27);

    Start("wait 5000\ntype 7\n", {{3, 4, 7}}, {'+'});
    drill::escFlag = false;
    drill::WaitForAnswerKey(key, digit, timedOut);
    EXPECT_TRUE(timedOut);
    EXPECT_FALSE(drill::escFlag);
    // The wait ends with the full bar, 440 x 10 ms, before the key at 5000.
    EXPECT_EQ(backend().ElapsedMs(), 4400);
}

}  // namespace
