/*
 * Checks the arithmetic behind the report on small logs whose sums can be done by hand. The text
 * goes through ParseLog; its drills are then either added one by one to a Tally, from which
 * Accuracy and SecondsPerProblem are derived, or handed together to ComputeFigures, which groups
 * them by pupil, operation and day. Expected values follow from the lines of each log, so changing
 * a line means working them out again.
 */
#include <gtest/gtest.h>

#include "report/figures.h"
#include "report/log_parser.h"
#include "sample_log.h"

namespace {

using report_test::FinishLines;
using report_test::StartLine;

report::ProgressLog Log(const std::string& text) { return report::ParseLog(text); }

TEST(Tally, AccuracyAndPaceCountTheRightDrills) {
    const report::ProgressLog log = Log(
        StartLine({"ANNA", "Addition", "0/9/0/9/20/0/5/2", "9:00:00", "1992/01/15"}) +
        FinishLines(20, "9:02:00", 5, "2:00") +
        // Left at once: no answers, and its time must not slow the pace down.
        StartLine({"ANNA", "Addition", "0/9/0/9/20/0/5/2", "9:10:00", "1992/01/15"}) +
        FinishLines(0, "9:10:30", 0, "30 sec") +
        StartLine({"ANNA", "Addition", "0/9/0/9/20/0/5/2", "9:20:00", "1992/01/15"}) +  // cut off
        StartLine({"ANNA", "Addition", "0/9/0/9/20/0/5/2", "9:30:00", "1992/01/15"}) +
        FinishLines(10, "9:30:40", 0, "40 sec"));
    report::Tally t;
    for (const auto& d : log.drills) t.Add(d);
    EXPECT_EQ(t.drills, 4);
    EXPECT_EQ(t.unfinished, 1);
    EXPECT_EQ(t.problems, 30);
    EXPECT_EQ(t.errors, 5);
    // Errors come on top of the problems solved: 20 + 10 problems and 5 errors make 35 answers, 30
    // of them right.
    EXPECT_DOUBLE_EQ(*report::Accuracy(t), 30.0 / 35.0);
    // 120 s + 40 s over 30 problems. The 30 s of the drill without answers would make it 190.
    EXPECT_DOUBLE_EQ(*report::SecondsPerProblem(t), 160.0 / 30.0);

    report::Tally none;
    // Index 1 is the drill left at once and index 2 the one cut off. Neither has answers, so both
    // ratios would divide by zero and come back as nullopt instead.
    none.Add(log.drills[1]);
    none.Add(log.drills[2]);
    EXPECT_EQ(report::Accuracy(none), std::nullopt);
    EXPECT_EQ(report::SecondsPerProblem(none), std::nullopt);

    // Errors alone (every answer wrong before Esc) give no right answers at all.
    report::Tally wrong;
    wrong.errors = 3;
    // 0 / (0 + 3): the divisor isn't zero, so there is a value, unlike above.
    EXPECT_DOUBLE_EQ(*report::Accuracy(wrong), 0.0);
}

TEST(ComputeFigures, PupilsOperationsAndDays) {
    // Out of time order on purpose: two runs of the program on two machines
    // with different clocks can append to one file like this.
    const report::ProgressLog log = Log(
        StartLine({"ZOE", "Division", "1/81/1/9/10/0/5/2", "9:00:00", "1992/01/20"}) +
        FinishLines(10, "9:01:40", 2, "1:40") +
        StartLine({"ANNA", "Addition", "0/9/0/9/20/0/5/2", "9:00:00", "1992/01/20"}) +
        FinishLines(20, "9:02:00", 5, "2:00") +
        StartLine({"ANNA", "Addition", "0/9/0/9/20/0/5/2", "9:00:00", "1992/01/15"}) +
        FinishLines(20, "9:02:00", 0, "2:00") +
        StartLine({"ANNA", "All Mixed Up", " No profile ", "11:00:00", "1992/01/20"}) +
        FinishLines(30, "11:03:00", 10, "3:00") +
        StartLine({"anna", "Addition", "0/9/0/9/20/0/5/2", "9:00:00", "1992/01/18"}) +  // another name
        FinishLines(20, "9:02:00", 0, "2:00"));
    const report::ClassFigures f = report::ComputeFigures(log);

    ASSERT_EQ(f.pupils.size(), 3u);
    // Names sort by character code, so capitals come before small letters and "anna" follows
    // "ZOE". ASSERT_EQ on the size stops the test before these indexes could run past the end.
    EXPECT_EQ(f.pupils[0].name, "ANNA");
    EXPECT_EQ(f.pupils[1].name, "ZOE");
    EXPECT_EQ(f.pupils[2].name, "anna");

    const report::PupilFigures& anna = f.pupils[0];
    EXPECT_EQ(anna.all.drills, 3);
    EXPECT_EQ(anna.all.problems, 70);
    EXPECT_EQ(anna.all.errors, 15);
    // The index is the operation number less one: 0 is Addition, 6 All Mixed Up. An operation
    // never drilled still has its entry, with zero drills.
    EXPECT_EQ(anna.byOperation[0].problems, 40);
    EXPECT_EQ(anna.byOperation[0].errors, 5);
    EXPECT_EQ(anna.byOperation[6].problems, 30);
    EXPECT_EQ(anna.byOperation[1].drills, 0);
    EXPECT_EQ(report::DateOfDay(report::DayOfMoment(anna.lastStart)).day, 20);
    // A moment counts seconds, 86400 to a day, so the start at 11:00 is the day's number times
    // 86400 plus 39600.
    EXPECT_EQ(report::DayOfMoment(anna.lastStart) * 86400 + 11 * 3600, anna.lastStart);

    // Days come sorted and merged, whatever the order of the lines.
    ASSERT_EQ(anna.days.size(), 2u);
    EXPECT_EQ(anna.days[0].day, report::DayNumber({1992, 1, 15}));
    EXPECT_EQ(anna.days[0].tally.problems, 20);
    EXPECT_EQ(anna.days[1].day, report::DayNumber({1992, 1, 20}));
    // Addition's 20 and All Mixed Up's 30 on the 20th share one entry here, but stay apart in
    // daysByOperation.
    EXPECT_EQ(anna.days[1].tally.problems, 50);
    EXPECT_EQ(anna.days[1].tally.drills, 2);
    ASSERT_EQ(anna.daysByOperation[0].size(), 2u);
    EXPECT_EQ(anna.daysByOperation[0][0].tally.errors, 0);
    EXPECT_EQ(anna.daysByOperation[0][1].tally.errors, 5);
    ASSERT_EQ(anna.daysByOperation[6].size(), 1u);

    EXPECT_EQ(f.all.drills, 5);
    EXPECT_EQ(f.all.problems, 100);
    // The log opens with the 20th, so the first day has to be the smallest date, not that of the
    // first line.
    EXPECT_EQ(f.firstDay, report::DayNumber({1992, 1, 15}));
    EXPECT_EQ(f.lastDay, report::DayNumber({1992, 1, 20}));
}

TEST(ComputeFigures, EmptyLog) {
    const report::ClassFigures f = report::ComputeFigures(report::ProgressLog{});
    EXPECT_TRUE(f.pupils.empty());
    EXPECT_EQ(f.all.drills, 0);
}

}  // namespace
