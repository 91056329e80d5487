// The Answers lines the drill loop writes: one per verdict, with the digits
// typed, the milliseconds from the ask to the verdict (the runner's virtual
// time makes them exact) and the ask's number; none for a problem left with Esc.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "drill/answers_log.h"
#include "drill/drill_loop.h"
#include "drill/problem_set.h"
#include "drill/program_state.h"
#include "engine_support.h"
#include "platform/runtime.h"
#include "scratch_folder.h"

namespace {

using namespace enginetest;

struct Problem {
    int first;
    char sign;
    int second;
    int answer;
};

// Runs one drill of `problems` (drill 3, timer 5: a bar of 4400 ms, 22000 ms
// on a retry) on the key script; `sound` 2 plays the tunes, which take time.
void RunDrill(const std::string& script, const std::vector<Problem>& problems, int sound = 0) {
    Machine machine(script);
    machine.OpenGraphics();
    for (std::size_t i = 0; i < problems.size(); ++i) {
        const Problem& p = problems[i];
        SetProblem(static_cast<int>(i), p.first, p.sign, p.second, p.answer);
    }
    drill::drillTotal = static_cast<std::int16_t>(problems.size());
    drill::operationNumber = 3;
    drill::pupilName = "ANNA";
    for (auto& s : drill::workingProfile) {
        s.timer = 5;
        s.sound = static_cast<std::int16_t>(sound);
    }
    try {
        drill::RunDrill();
    } catch (const pc::ProgramExit&) {
        // the script ran out
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

TEST(AnswersLog, OneLinePerVerdict) {
    struct Case {
        const char* what;
        std::vector<Problem> problems;
        std::string script;
        std::vector<std::string> lines;
        int sound = 0;
    };
    const Case cases[] = {
        {"a right answer",
         {{3, '+', 4, 7}},
         "wait 1500\ntype 7\n",
         {"1992-01-15\t09:00:01\tANNA\t3\t3+4\t7\t7\tright\t1500\t1"}},
        {"a wrong answer, then the retry",
         {{3, '+', 4, 7}},
         "wait 700\ntype 5\nwait 2000\ntype 7\n",
         {"1992-01-15\t09:00:00\tANNA\t3\t3+4\t7\t5\twrong\t700\t1",
          "1992-01-15\t09:00:02\tANNA\t3\t3+4\t7\t7\tright\t2000\t2"}},
        {"a wrong tens digit is judged at once",
         {{7, 'x', 8, 56}},
         "wait 300\ntype 4\ntype 56\n",
         {"1992-01-15\t09:00:00\tANNA\t3\t7x8\t56\t4\twrong\t300\t1",
          "1992-01-15\t09:00:00\tANNA\t3\t7x8\t56\t56\tright\t0\t2"}},
        {"a two-digit answer counts across both digits",
         {{7, 'x', 8, 56}},
         "wait 1000\ntype 5\nwait 800\ntype 6\n",
         {"1992-01-15\t09:00:01\tANNA\t3\t7x8\t56\t56\tright\t1800\t1"}},
        {"the timer runs out before a digit, twice",
         {{3, '+', 4, 7}, {2, '+', 2, 4}},
         "wait 30000\ntype 7\ntype 4\n",
         {"1992-01-15\t09:00:04\tANNA\t3\t3+4\t7\t\ttimeout\t4400\t1",
          "1992-01-15\t09:00:26\tANNA\t3\t3+4\t7\t\ttimeout\t22000\t2",
          "1992-01-15\t09:00:30\tANNA\t3\t3+4\t7\t7\tright\t3600\t3",
          "1992-01-15\t09:00:30\tANNA\t3\t2+2\t4\t4\tright\t0\t1"}},
        {"the timer runs out after a right tens digit",
         {{7, 'x', 8, 56}},
         "wait 100\ntype 5\nwait 5000\ntype 56\n",
         {"1992-01-15\t09:00:04\tANNA\t3\t7x8\t56\t5\ttimeout\t4500\t1",
          "1992-01-15\t09:00:05\tANNA\t3\t7x8\t56\t56\tright\t600\t2"}},
        // The tune after a wrong answer is not the pupil's time: the retry's
        // count starts when its bar does.
        {"the tune does not count",
         {{3, '+', 4, 7}},
         "type 5\nwait 1200\ntype 7\n",
         {"1992-01-15\t09:00:00\tANNA\t3\t3+4\t7\t5\twrong\t0\t1", "RETRY\tANNA\t3\t3+4\t7\t7\tright\t1200\t2"},
         2},
        {"Esc leaves the current problem without a line",
         {{3, '+', 4, 7}, {7, 'x', 8, 56}},
         "type 7\ntype 5\nkey Esc\n",
         {"1992-01-15\t09:00:00\tANNA\t3\t3+4\t7\t7\tright\t0\t1"}},
        {"Esc at once leaves no line at all", {{3, '+', 4, 7}}, "key Esc\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder folder;
        RunDrill(c.script, c.problems, c.sound);
        const std::vector<std::string> lines = Lines(folder.Read("Answers"));
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (c.lines[i].rfind("RETRY\t", 0) == 0) {
                // The clock at the retry's verdict depends on the tune drawn.
                EXPECT_EQ(lines[i].substr(0, 17), "1992-01-15\t09:00:");
                EXPECT_EQ(lines[i].substr(20), c.lines[i].substr(6));
            } else {
                EXPECT_EQ(lines[i], c.lines[i]);
            }
        }
    }
}

TEST(AnswersLog, LinesAreAppendedToWhatIsThere) {
    const ScratchFolder folder;
    {
        std::ofstream old(folder.dir() / "answers", std::ios::binary);
        old << "1992-01-14\t10:00:00\tBEN\t1\t1+1\t2\t2\tright\t900\t1\r\n";
    }
    RunDrill("type 7\n", {{3, '+', 4, 7}});
    // The existing file is found whatever the letter case of its name.
    EXPECT_FALSE(std::filesystem::exists(folder.dir() / "Answers"));
    EXPECT_EQ(folder.Read("answers"), "1992-01-14\t10:00:00\tBEN\t1\t1+1\t2\t2\tright\t900\t1\r\n"
                                      "1992-01-15\t09:00:00\tANNA\t3\t3+4\t7\t7\tright\t0\t1\r\n");
}

// A file that cannot be written changes nothing of the drill; its lines wait
// and go with the next line that can be written.
TEST(AnswersLog, AFileThatCannotBeWrittenNeverStopsTheDrill) {
    const ScratchFolder folder;
    std::filesystem::create_directory(folder.dir() / "Answers");
    RunDrill("wait 500\ntype 5\ntype 7\n", {{3, '+', 4, 7}});  // no run-time error
    EXPECT_EQ(drill::completedCount, 1);
    EXPECT_EQ(drill::errorCount, 1);
    EXPECT_EQ(drill::AnswersWaiting(), 2u);

    std::filesystem::remove(folder.dir() / "Answers");
    drill::FlushAnswers();
    EXPECT_EQ(drill::AnswersWaiting(), 0u);
    EXPECT_EQ(folder.Read("Answers"), "1992-01-15\t09:00:00\tANNA\t3\t3+4\t7\t5\twrong\t500\t1\r\n"
                                      "1992-01-15\t09:00:00\tANNA\t3\t3+4\t7\t7\tright\t0\t2\r\n");
}

TEST(AnswersLog, ControlCodesOfANameDoNotSplitTheLine) {
    EXPECT_EQ(drill::AnswerLine(2026, 11, 5, 10, 37, 12, "AN\tNA\r", 7, 56, '/', 8, 7, "", drill::Verdict::kTimeout,
                                4400, 12),
              "2026-11-05\t10:37:12\tAN NA \t7\t56/8\t7\t\ttimeout\t4400\t12");
}

}  // namespace
