// What a screen reader hears of a drill on the graphics screen: the way out,
// where the drill stands and each problem in words as it comes up, the
// verdict on each answer, and the counted dots after a mistake.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drill/drill_loop.h"
#include "drill/hint_pictures.h"
#include "drill/problem_set.h"
#include "drill/program_state.h"
#include "drill/tunes.h"
#include "engine_support.h"
#include "platform/graphics.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"
#include "platform/runtime.h"
#include "profile/drill_colours.h"
#include "scratch_folder.h"
#include "toolkit/screen.h"

namespace {

// Keeps the announcements in the order they are made, so a test can compare the whole spoken
// course of a drill with a list.
class ListeningBackend : public pc::headless::HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    void Announce(const std::string& words) override { heard.push_back(words); }
    std::vector<std::string> heard;
};

struct Problem {
    int first;
    char sign;
    int second;
    int answer;
};

// Runs a drill of `problems` on keys `script` with timer `timer`; what was announced.
std::vector<std::string> Heard(std::string_view script, const std::vector<Problem>& problems, int timer) {
    const enginetest::ScratchFolder folder;  // the drill writes Answers into its folder
    ListeningBackend backend(pc::headless::ParseKeyScript(script, "test"), pc::headless::Options{});
    // The backend is a local object, so it is attached before the graphics start and detached
    // again before it goes out of scope; otherwise the runtime would be left pointing at a dead
    // object.
    pc::Attach(&backend);
    drill::InitTunes();
    drill::ResetDrillEngine();
    toolkit::SetColourScheme(profile::kDrillElementNames, profile::kDrillDefaultColours);
    pc::gfx::RegisterDriver();
    pc::gfx::Init();
    for (std::size_t i = 0; i < problems.size(); ++i) {
        const Problem& p = problems[i];
        enginetest::SetProblem(static_cast<int>(i), p.first, p.sign, p.second, p.answer);
    }
    // The total must match the number of problems placed above, since the drill announces it, as
    // in "Problem 1 of 4".
    drill::drillTotal = static_cast<std::int16_t>(problems.size());
    drill::pupilName = "PIA";
    // Every operation gets the same timer and no sound, because one list may mix all four signs.
    for (auto& s : drill::workingProfile) {
        s.timer = static_cast<std::int16_t>(timer);
        s.sound = 0;
    }
    try {
        drill::RunDrill();
    } catch (const pc::ProgramExit&) {
        // the script ran out
    }
    pc::Attach(nullptr);
    return backend.heard;
}

TEST(SpokenDrill, ProblemsInWords) {
    EXPECT_EQ(drill::SpokenProblem(4, '+', 7), "4 plus 7");
    EXPECT_EQ(drill::SpokenProblem(9, '-', 4), "9 minus 4");
    EXPECT_EQ(drill::SpokenProblem(5, 'x', 6), "5 times 6");
    EXPECT_EQ(drill::SpokenProblem(12, '/', 3), "12 divided by 3");
}

// For x and / the second number gives the rows: 5 x 6 is 6 rows of 5 dots, and 12 / 3 is 3 rows of
// 12 / 3 = 4. One dot is singular, none is plural. Division by zero has no picture and gives an
// empty text.
TEST(SpokenDrill, HintPicturesInWords) {
    EXPECT_EQ(drill::HintInWords('+', 1, 0), "1 dot and 0 dots, 1 dot in all");
    EXPECT_EQ(drill::HintInWords('-', 9, 4), "9 dots, 4 taken away, 5 dots stay");
    EXPECT_EQ(drill::HintInWords('x', 5, 6), "6 rows of 5 dots, 30 dots in all");
    EXPECT_EQ(drill::HintInWords('/', 12, 3), "12 dots in 3 rows, 4 dots a row");
    EXPECT_EQ(drill::HintInWords('/', 5, 0), "");
}

TEST(SpokenDrill, EachProblemAndVerdictIsAnnounced) {
    struct Case {
        const char* what;
        const char* script;
        std::vector<Problem> problems;
        int timer;
        std::vector<std::string> heard;
    };
    // A right first digit of a two-digit answer brings no verdict: 3 of 30 is silent and "Right"
    // follows the 0. A wrong one is judged by itself, so the 2 typed for 30 brings "Wrong" before
    // another key. After a mistake or a timeout the dots are described and the same problem is
    // announced again with its number unchanged. The "done" part appears only once a problem has
    // been completed, so a retry of problem 1 has none.
    const Case cases[] = {
        {"right answers of one and two digits",
         "type 7\ntype 4\ntype 30\ntype 5\n",
         {{3, '+', 4, 7}, {12, '/', 3, 4}, {5, 'x', 6, 30}, {9, '-', 4, 5}},
         0,
         {"Use Esc to Exit", "Problem 1 of 4", "3 plus 4", "Right", "Problem 2 of 4, 1 done", "12 divided by 3",
          "Right", "Problem 3 of 4, 2 done", "5 times 6", "Right", "Problem 4 of 4, 3 done", "9 minus 4", "Right"}},
        {"a wrong answer, the dots, then the same problem again",
         "type 8\ntype 7\n",
         {{3, '+', 4, 7}},
         0,
         {"Use Esc to Exit", "Problem 1 of 1", "3 plus 4", "Wrong", "3 dots and 4 dots, 7 dots in all",
          "Problem 1 of 1", "3 plus 4", "Right"}},
        {"a wrong tens digit is judged at once",
         "type 2\ntype 3\ntype 0\n",
         {{5, 'x', 6, 30}},
         0,
         {"Use Esc to Exit", "Problem 1 of 1", "5 times 6", "Wrong", "6 rows of 5 dots, 30 dots in all",
          "Problem 1 of 1", "5 times 6", "Right"}},
        {"the timer bar runs out",
         "wait 5000\ntype 5\n",
         {{9, '-', 4, 5}},
         1,
         {"Use Esc to Exit", "Problem 1 of 1", "9 minus 4", "Time is up", "9 dots, 4 taken away, 5 dots stay",
          "Problem 1 of 1", "9 minus 4", "Right"}},
        {"Esc ends the drill without a verdict",
         "key Esc\n",
         {{3, '+', 4, 7}},
         0,
         {"Use Esc to Exit", "Problem 1 of 1", "3 plus 4"}},
    };
    // Each case runs in its own folder with its own backend, so no announcement carries over into
    // the next one.
    for (const Case& c : cases) {
        EXPECT_EQ(Heard(c.script, c.problems, c.timer), c.heard) << c.what;
    }
}

}  // namespace
