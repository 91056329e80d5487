// The live view's state of a class, step by step on a clock of the test's
// own: totals, errors, the last fact missed, who needs help and why, and
// who finished, left or faded out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "server/live_class.h"

namespace {

using namespace server::live;
using std::chrono::seconds;

// The fields are parted by tabs and the line ends in CR LF. The date, the time, 56 and 2350 are
// the same whatever the problem, so no case may depend on them: time passes on the Lesson's clock,
// not by the stamps in the lines.
std::string Answer(const std::string& name, int drill, const std::string& problem, const std::string& verdict,
                   int tryNumber = 1, const std::string& typed = "5") {
    return "2026-11-05\t10:37:12\t" + name + "\t" + std::to_string(drill) + "\t" + problem + "\t56\t" + typed + "\t" +
           verdict + "\t2350\t" + std::to_string(tryNumber) + "\r\n";
}

// The drill's word gives its number (Addition 1, Multiplication 3, Division 4 in the cases below)
// and the fifth figure in the brackets its total: 20 here, 2 in [0/9/0/9/2/0/5/2].
std::string Start(const std::string& name, const std::string& drill = "Multiplication [0/9/0/9/20/0/5/2]") {
    return name + " : " + drill + " at 10:37:00 on 2026/11/05\r\n";
}

// A finish line carries no name, so the state has to find its pupil by the counts. With one right
// and one miss, Finish(1, 1) ends ANNA's drill, while Finish(5, 0) fits nobody and changes
// nothing. Finish(2, 0) after one right waits for the second, for less than 10 s.
std::string Finish(int problems, int errors) {
    std::string count = std::to_string(problems);
    // Pads the count to three places: 1 becomes two spaces and a 1. The min keeps the unsigned
    // subtraction from wrapping round for a count of four digits or more, which gets no padding.
    count.insert(0, 3 - std::min<std::size_t>(3, count.size()), ' ');
    return "   finished " + count + " problems at 10:40:00 with   " + std::to_string(errors) +
           "   repeats   ELAPSED TIME= 3:00\r\n\r\n";
}

// A step: lines to Answers or Progress, or time passing.
struct Step {
    // Only kWait uses wait; the other two kinds use lines.
    enum Kind { kAnswers, kProgress, kWait } kind;
    std::string lines;
    seconds wait{0};
};
// Lines joined with + in one step reach the state in a single call, those of separate steps in
// separate calls. The cases use both, as a file may grow by one line or by several at a time.
Step A(std::string lines) { return {Step::kAnswers, std::move(lines)}; }
Step P(std::string lines) { return {Step::kProgress, std::move(lines)}; }
// The waits sit on the edges of the limits: 29 s is no silence and 30 s is; a finished row goes at
// 60 s; a pupil without a word has left at 300 s and is gone at 360 s.
Step Wait(int s) { return {Step::kWait, {}, seconds(s)}; }

// ANNA's row as it should be: ANNA's drill 3 of 20 problems, nothing done,
// unless a case says otherwise.
struct Shown {
    // When this is false the other fields are not looked at, since there is no row to compare them
    // with.
    bool present = true;
    int drill = 3;
    int done = 0;
    int total = 20;
    int errors = 0;
    std::string missed;
    Help help = Help::kNone;
    Phase phase = Phase::kDrilling;

    Shown Gone() const {
        return With([](Shown& s) { s.present = false; });
    }
    Shown Drill(int d, int t) const {
        return With([=](Shown& s) { s.drill = d, s.total = t; });
    }
    Shown Done(int d) const {
        return With([=](Shown& s) { s.done = d; });
    }
    Shown Errors(int e, std::string m) const {
        return With([=](Shown& s) { s.errors = e, s.missed = m; });
    }
    Shown Needs(Help h) const {
        return With([=](Shown& s) { s.help = h; });
    }
    Shown In(Phase p) const {
        return With([=](Shown& s) { s.phase = p; });
    }

private:
    // Changes a copy and returns it, so kAnna itself stays as it is and calls can be chained:
    // kAnna.Done(2).Errors(2, "4x4") differs from it in three fields only.
    template <class F>
    Shown With(F f) const {
        Shown s = *this;
        f(s);
        return s;
    }
};
// Must stand above kCases, whose entries are built from it when the program starts: objects of one
// source file are initialised in the order they are written.
const Shown kAnna;

struct Case {
    const char* name;
    std::vector<Step> steps;
    Shown anna;
};

// The class's list: 15 problems for ANNA's mixed drills, 40 for others.
int ListTotal(std::string_view name, int drill) { return name == "ANNA" && drill >= 5 ? 15 : 40; }

// One class on a clock that moves only when a step or a test moves it, so the limits can be met to
// the second without any real waiting.
struct Lesson {
    ClassState state;
    Clock::time_point now{seconds(1000)};
    // What the latest step alone changed; for a wait, the changes of all its ticks together.
    Changes last;

    void Do(const Step& step) {
        last = {};
        switch (step.kind) {
            // ListTotal counts only where no start line gave a total: ANNA's drill 3 keeps the 20
            // of its start line, though the list would say 40, while her mixed drill 7 gets 15.
            case Step::kAnswers: NoteAnswers(state, step.lines, now, ListTotal, last); break;
            case Step::kProgress: NoteProgress(state, step.lines, now, ListTotal, last); break;
            case Step::kWait:
                // The tick comes every second.
                for (int i = 0; i < step.wait.count(); ++i) {
                    // The clock moves before the tick looks at it, so the last tick of Wait(30)
                    // sees the full 30 s.
                    now += seconds(1);
                    Changes tick;
                    Advance(state, now, tick);
                    // Each tick reports into a Changes of its own and is added here, so a change
                    // told twice during one wait would show up twice in last.
                    last.changed.insert(last.changed.end(), tick.changed.begin(), tick.changed.end());
                    last.gone.insert(last.gone.end(), tick.gone.begin(), tick.gone.end());
                }
                break;
        }
    }
    // The pointer leads into the state's own rows, which later steps may change or remove. Tests
    // that go on keep the pupil's id instead.
    const Pupil* Anna() const {
        for (const Pupil& p : state.pupils) {
            if (p.name == "ANNA") return &p;
        }
        return nullptr;
    }
};

// Each case starts from an empty class and states only how ANNA's row differs from kAnna. In the
// second, 2x3 right makes one done and 7x8 wrong one error; then 7x8 right at the second try makes
// two done, and the timeout on 4x4 makes two errors and takes over as the last miss. In the cases
// with BEN, his drill ends by its total of 1, so the finish line is used up by him and must not
// end ANNA's drill when she reaches the same counts.
const Case kCases[] = {
    {"a start line gives the drill and its total", {P(Start("ANNA"))}, kAnna},
    {"rights count as done, misses as errors, the last miss is shown",
     {P(Start("ANNA")), A(Answer("ANNA", 3, "2x3", "right")), A(Answer("ANNA", 3, "7x8", "wrong")),
      A(Answer("ANNA", 3, "7x8", "right", 2) + Answer("ANNA", 3, "4x4", "timeout"))},
     kAnna.Done(2).Errors(2, "4x4")},
    {"the same fact missed three times needs help",
     {P(Start("ANNA")), A(Answer("ANNA", 3, "7x8", "wrong") + Answer("ANNA", 3, "7x8", "timeout", 2) +
                          Answer("ANNA", 3, "7x8", "wrong", 3))},
     kAnna.Errors(3, "7x8").Needs(Help::kMisses)},
    {"a right answer after the misses needs no help",
     {P(Start("ANNA")), A(Answer("ANNA", 3, "7x8", "wrong") + Answer("ANNA", 3, "7x8", "wrong", 2) +
                          Answer("ANNA", 3, "7x8", "wrong", 3) + Answer("ANNA", 3, "7x8", "right", 4))},
     kAnna.Done(1).Errors(3, "7x8")},
    {"misses of one fact count over the drill, not only in a row",
     {P(Start("ANNA")), A(Answer("ANNA", 3, "7x8", "wrong") + Answer("ANNA", 3, "7x8", "wrong", 2)),
      A(Answer("ANNA", 3, "7x8", "right", 3) + Answer("ANNA", 3, "3x3", "wrong")),
      A(Answer("ANNA", 3, "3x3", "right", 2) + Answer("ANNA", 3, "7x8", "wrong"))},
     kAnna.Done(2).Errors(4, "7x8").Needs(Help::kMisses)},
    {"three misses of different facts need no help",
     {P(Start("ANNA")),
      A(Answer("ANNA", 3, "7x8", "wrong") + Answer("ANNA", 3, "6x8", "wrong") + Answer("ANNA", 3, "5x8", "wrong"))},
     kAnna.Errors(3, "5x8")},
    {"29 s without an answer is no silence yet", {P(Start("ANNA")), Wait(29)}, kAnna},
    {"30 s without an answer while a problem is asked needs help",
     {P(Start("ANNA")), A(Answer("ANNA", 3, "2x3", "right")), Wait(30)},
     kAnna.Done(1).Needs(Help::kSilence)},
    {"an answer ends the silence", {P(Start("ANNA")), Wait(40), A(Answer("ANNA", 3, "2x3", "right"))}, kAnna.Done(1)},
    {"the last problem right finishes the drill; no help is wanted after it",
     {P(Start("ANNA", "Addition [0/9/0/9/2/0/5/2]")), A(Answer("ANNA", 1, "1+1", "right")),
      A(Answer("ANNA", 1, "2+1", "right")), Wait(40)},
     kAnna.Drill(1, 2).Done(2).In(Phase::kFinished)},
    {"a finished pupil fades out after a minute",
     {P(Start("ANNA", "Addition [0/9/0/9/1/0/5/2]")), A(Answer("ANNA", 1, "1+1", "right")), Wait(60)},
     kAnna.Gone()},
    {"a finish line with the pupil's counts ends a drill left with Esc",
     {P(Start("ANNA")), A(Answer("ANNA", 3, "2x3", "right") + Answer("ANNA", 3, "7x8", "wrong")), P(Finish(1, 1))},
     kAnna.Done(1).Errors(1, "7x8").In(Phase::kFinished)},
    {"a finish line with other counts is another pupil's",
     {P(Start("ANNA")), A(Answer("ANNA", 3, "2x3", "right")), P(Finish(5, 0))},
     kAnna.Done(1)},
    {"a finish line ahead of the drill's last answer waits for it",
     {P(Start("ANNA")), A(Answer("ANNA", 3, "2x3", "right")), P(Finish(2, 0)), A(Answer("ANNA", 3, "2x4", "right"))},
     kAnna.Done(2).In(Phase::kFinished)},
    {"the finish line of a drill ended by its total finishes no one else",
     {P(Start("BEN", "Addition [0/9/0/9/1/0/5/2]")), P(Start("ANNA", "Addition [0/9/0/9/9/0/5/2]")),
      A(Answer("BEN", 1, "1+1", "right")), P(Finish(1, 0)), A(Answer("ANNA", 1, "1+1", "right"))},
     kAnna.Drill(1, 9).Done(1)},
    {"a finish line ahead of the last answer of a drill ended by its total waits for no one else",
     {P(Start("BEN", "Addition [0/9/0/9/1/0/5/2]")), P(Start("ANNA", "Addition [0/9/0/9/9/0/5/2]")), P(Finish(1, 0)),
      A(Answer("BEN", 1, "1+1", "right")), A(Answer("ANNA", 1, "1+1", "right"))},
     kAnna.Drill(1, 9).Done(1)},
    {"a finish line waits 10 s at most",
     {P(Start("ANNA")), A(Answer("ANNA", 3, "2x3", "right")), P(Finish(2, 0)), Wait(10),
      A(Answer("ANNA", 3, "2x4", "right"))},
     kAnna.Done(2)},
    {"a mixed drill's total comes from the class's list",
     {P(Start("ANNA", "All Mixed Up [ No profile ]")), A(Answer("ANNA", 7, "9-4", "right"))},
     kAnna.Drill(7, 15).Done(1)},
    {"answers without a start line start the drill, its total from the list",
     {A(Answer("ANNA", 2, "9-4", "right"))},
     kAnna.Drill(2, 40).Done(1)},
    {"a new start line begins afresh",
     {P(Start("ANNA")), A(Answer("ANNA", 3, "7x8", "wrong")), P(Start("ANNA", "Division [1/9/0/9/10/0/5/2]"))},
     kAnna.Drill(4, 10)},
    {"five minutes without a word: the pupil has left", {P(Start("ANNA")), Wait(300)}, kAnna.In(Phase::kLeft)},
    {"a pupil who left fades out a minute later", {P(Start("ANNA")), Wait(360)}, kAnna.Gone()},
    {"lines of no form, a name too long, a problem too long are passed over",
     {P(Start("ANNA")),
      A("garbage\r\n" + Answer("ANNABELLE-MARIE-LOUISE-ODETTE-X", 3, "2x3", "right") +
        Answer("ANNA", 3, "123456789x123456789", "wrong") + Answer("ANNA", 3, "2x3", "maybe") + "\r\n\t\t\t\r\n")},
     kAnna},
};

class LiveClassCases : public ::testing::TestWithParam<Case> {};

TEST_P(LiveClassCases, ShowsThePupilAsTheLinesAndTheClockSay) {
    const Case& c = GetParam();
    // The generated test names are only numbers, so this puts the case's own words into a failure
    // message.
    SCOPED_TRACE(c.name);
    Lesson run;
    for (const Step& step : c.steps) run.Do(step);
    const Pupil* anna = run.Anna();
    // Stops the test on a mismatch, so a missing row is never read; the return below is for the
    // cases that expect none.
    ASSERT_EQ(anna != nullptr, c.anna.present);
    if (!anna) return;
    EXPECT_EQ(anna->drill, c.anna.drill);
    EXPECT_EQ(anna->done, c.anna.done);
    EXPECT_EQ(anna->total, c.anna.total);
    EXPECT_EQ(anna->errors, c.anna.errors);
    EXPECT_EQ(anna->lastMissed, c.anna.missed);
    // Help is worked out from the row and the time asked about, not read from a field, so it has
    // to be asked for at the clock's time after the last step.
    EXPECT_EQ(HelpOf(*anna, run.now), c.anna.help);
    EXPECT_EQ(anna->phase, c.anna.phase);
}

INSTANTIATE_TEST_SUITE_P(Steps, LiveClassCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Names of parameterised tests may hold only letters, digits and
                             // underscores, which rules out the cases' sentences.
                             return "case" + std::to_string(info.index);
                         });

// Each change is told once: a page gets an event when a pupil's row changes,
// not every second.
TEST(LiveClass, TellsEachChangeOnceAndWhoWentWhenTheRowFades) {
    Lesson run;
    run.Do(P(Start("ANNA") + Start("BEN")));
    EXPECT_EQ(run.last.changed.size(), 2u);
    const std::uint64_t anna = run.Anna()->id;
    run.Do(Wait(29));
    // Covers all 29 ticks of the wait, not just the last.
    EXPECT_TRUE(run.last.Empty());
    run.Do(A(Answer("BEN", 3, "2x2", "right")));
    run.Do(Wait(1));  // ANNA is silent 30 s now, BEN 1 s
    // Nothing was written for ANNA here: time alone turned her help on, and that counts as a
    // change of her row.
    EXPECT_EQ(run.last.changed, std::vector<std::uint64_t>{anna});
    run.Do(Wait(5));
    EXPECT_TRUE(run.last.Empty());
    run.Do(P(Finish(0, 0)));  // ANNA's counts, not BEN's
    EXPECT_EQ(run.last.changed, std::vector<std::uint64_t>{anna});
    run.Do(Wait(59));
    // Only gone is checked: BEN, last heard of 6 s before the finish line, reaches his own 30 s of
    // silence during this wait, so changed need not be empty.
    EXPECT_TRUE(run.last.gone.empty());
    run.Do(Wait(1));
    EXPECT_EQ(run.last.gone, std::vector<std::uint64_t>{anna});
}

TEST(LiveClass, KeepsAtMostItsBoundOfPupilsLettingTheQuietestGo) {
    Lesson run;
    for (std::size_t i = 0; i < kMaxPupils; ++i) {
        run.Do(P(Start("P" + std::to_string(i))));
        // Moves the clock without Wait, so no tick runs and nobody leaves or fades while the class
        // fills, however large the bound is. The second between starts gives every pupil a
        // different age.
        run.now += seconds(1);
    }
    run.Do(A(Answer("P0", 3, "2x2", "right")));  // P1 is the quietest now
    // Rows stand in the order the pupils came, so index 1 is P1. The id is taken now because the
    // row is about to go.
    const std::uint64_t p1 = run.state.pupils[1].id;
    run.Do(P(Start("NEW")));
    // The newcomer takes the place of one pupil: the size stays at the bound, and the one let go
    // is reported as gone in the same step.
    EXPECT_EQ(run.state.pupils.size(), kMaxPupils);
    EXPECT_EQ(run.last.gone, std::vector<std::uint64_t>{p1});
    EXPECT_EQ(FindPupil(run.state, p1), nullptr);
}

TEST(LiveClass, WritesThePupilAsJsonWithTheNameInUtf8) {
    Lesson run;
    // 0x8E is A with diaeresis in code page 437; a quote must be escaped.
    run.Do(P(Start("\x8E\"X")));
    run.Do(A(Answer("\x8E\"X", 3, "7x8", "wrong")));
    // Both lines came at the same moment, so moving the clock by 1500 ms gives exactly "ago":1500.
    run.now += std::chrono::milliseconds(1500);
    const std::string json = PupilJson(run.state.pupils[0], run.now);
    // The name's byte 0x8E comes out as the two UTF-8 bytes C3 84 and its quote with a backslash
    // before it. One miss is not enough for help, so that field is an empty string rather than
    // left out.
    EXPECT_EQ(json, "{\"id\":1,\"name\":\"\xC3\x84\\\"X\",\"drill\":3,\"done\":0,\"total\":20,\"errors\":1,"
                    "\"missed\":\"7x8\",\"ago\":1500,\"answered\":true,\"help\":\"\",\"phase\":\"drilling\"}");
    // The class is the same pupil object put in an array, so both forms have to agree to the byte.
    EXPECT_EQ(ClassJson(run.state, run.now), "{\"pupils\":[" + json + "]}");
}

}  // namespace
