/*
 * Checks the log parser from single lines up to whole logs. ReadLine sorts a line into start,
 * finish, blank or unreadable and fills in the matching part of its result, with a reason when it
 * can't be read. ParseLog builds on such readings: it pairs start lines with finish lines, numbers
 * the lines and lists those it skipped. The remaining tests cover what the drills' times rest on,
 * the elapsed time text and the day numbers counted from 1970-01-01. The expected values are
 * written out by hand, except in the calendar loop, which converts there and back.
 */
#include <gtest/gtest.h>

#include "report/log_parser.h"
#include "sample_log.h"

namespace {

using report::LineReading;
using report::ParseLog;
using report::ReadLine;
using Kind = LineReading::Kind;

// What a start line should yield. A null pupil marks a line that must be refused, and the fields
// after it are then not looked at; settings without a value stand for "No profile".
struct StartCase {
    const char* line;
    const char* pupil;
    int operation;
    std::optional<report::Settings> settings;
    report::Date date;
    report::ClockTime time;
};

TEST(ReadLine, StartLinesInEveryForm) {
    // The drill name is what follows the last " : " before the settings, so a pupil's name may
    // hold that separator, a drill name or even a bracketed date: "BEN : 4B : Subtraction" splits
    // into "BEN : 4B" and operation 2. Operations are numbered from 1, and the mixed ones, 5 to 7,
    // carry no settings.
    const StartCase cases[] = {
        {"ANNA : Addition [0/9/0/9/100/0/5/2] at 9:05:07 on 1992/01/15",
         "ANNA",
         1,
         report::Settings{0, 9, 0, 9, 100, 0, 5, 2},
         {1992, 1, 15},
         {9, 5, 7}},
        // Negative and extreme 16-bit settings, a two-digit hour, the last day of a year.
        {"BO : Subtraction [-5/32767/-32768/9/30/1/4/0] at 14:30:00 on 2024/12/31",
         "BO",
         2,
         report::Settings{-5, 32767, -32768, 9, 30, 1, 4, 0},
         {2024, 12, 31},
         {14, 30, 0}},
        {"CY : Multiplication [0/9/1/9/20/1/5/2] at 0:00:00 on 2000/02/29",
         "CY",
         3,
         report::Settings{0, 9, 1, 9, 20, 1, 5, 2},
         {2000, 2, 29},
         {0, 0, 0}},
        {"DI : Division [1/81/1/9/10/0/5/0] at 23:59:59 on 1992/06/30",
         "DI",
         4,
         report::Settings{1, 81, 1, 9, 10, 0, 5, 0},
         {1992, 6, 30},
         {23, 59, 59}},
        {"ED : Add/Sub Mixed [ No profile ] at 9:00:00 on 1992/01/15",
         "ED",
         5,
         std::nullopt,
         {1992, 1, 15},
         {9, 0, 0}},
        {"FI : Mult/Div Mixed [ No profile ] at 9:00:00 on 1992/01/15",
         "FI",
         6,
         std::nullopt,
         {1992, 1, 15},
         {9, 0, 0}},
        {"GU : All Mixed Up [ No profile ] at 9:00:00 on 1992/01/15",
         "GU",
         7,
         std::nullopt,
         {1992, 1, 15},
         {9, 0, 0}},
        // Names holding " : ", a drill name, brackets and the words of the line itself.
        {"BEN : 4B : Subtraction [0/9/0/9/10/0/5/2] at 9:00:00 on 1992/01/15",
         "BEN : 4B",
         2,
         report::Settings{0, 9, 0, 9, 10, 0, 5, 2},
         {1992, 1, 15},
         {9, 0, 0}},
        {"X : Division : Multiplication [ No profile ] at 9:00:00 on 1992/01/15", nullptr, 0, std::nullopt, {}, {}},
        {"X : Division : All Mixed Up [ No profile ] at 9:00:00 on 1992/01/15",
         "X : Division",
         7,
         std::nullopt,
         {1992, 1, 15},
         {9, 0, 0}},
        {"J [1] at 9:00:00 on 1992/01/01 : Addition [0/9/0/9/10/0/5/2] at 10:00:00 on 1992/01/15",
         "J [1] at 9:00:00 on 1992/01/01",
         1,
         report::Settings{0, 9, 0, 9, 10, 0, 5, 2},
         {1992, 1, 15},
         {10, 0, 0}},
        // Code page 437 letters stay as bytes; CR LF and trailing blanks go.
        {"\x8E"
         "DA : Addition [0/9/0/9/10/0/5/2] at 9:00:00 on 1992/01/15\r",
         "\x8E"
         "DA",
         1,
         report::Settings{0, 9, 0, 9, 10, 0, 5, 2},
         {1992, 1, 15},
         {9, 0, 0}},
        {"KIM : Addition [0/9/0/9/10/0/5/2] at 9:00:00 on 1992/01/15  \r",
         "KIM",
         1,
         report::Settings{0, 9, 0, 9, 10, 0, 5, 2},
         {1992, 1, 15},
         {9, 0, 0}},
    };
    for (const StartCase& c : cases) {
        // Adds the log line to failure messages, since the checks below are the same source lines
        // for every case.
        SCOPED_TRACE(c.line);
        const LineReading r = ReadLine(c.line);
        if (!c.pupil) {
            // A mixed drill name with settings: not a start line.
            EXPECT_EQ(r.kind, Kind::kUnreadable);
            continue;
        }
        // The start fields mean something only for this kind, so a mismatch ends the test here and
        // prints the parser's reason.
        ASSERT_EQ(r.kind, Kind::kStart) << r.reason;
        EXPECT_EQ(r.start.pupil, c.pupil);
        EXPECT_EQ(r.start.operation, c.operation);
        // Compares optionals: a missing value equals only another missing value, so "No profile"
        // can't pass as eight zeros.
        EXPECT_EQ(r.start.settings, c.settings);
        EXPECT_EQ(r.start.date.year, c.date.year);
        EXPECT_EQ(r.start.date.month, c.date.month);
        EXPECT_EQ(r.start.date.day, c.date.day);
        EXPECT_EQ(r.start.time.hour, c.time.hour);
        EXPECT_EQ(r.start.time.minute, c.time.minute);
        EXPECT_EQ(r.start.time.second, c.time.second);
    }
}

TEST(ReadLine, FinishLines) {
    struct Case {
        const char* line;
        int problems;
        report::ClockTime time;
        int errors;
        // Seconds worked out from the text after "ELAPSED TIME=".
        std::int64_t elapsed;
    };
    // Elapsed time comes in three forms: "45 sec" is 45, "7:23" is 7 * 60 + 23 = 443 and "1:02:05"
    // is 3600 + 120 + 5 = 3725. Counts may be wider or narrower than their padded column, and a
    // drill finished with 0 problems is still valid.
    const Case cases[] = {
        {"   finished  20 problems at 9:12:30 with   3   repeats   ELAPSED TIME= 7:23", 20, {9, 12, 30}, 3, 443},
        {"   finished   0 problems at 9:00:05 with   0   repeats   ELAPSED TIME= 0 sec", 0, {9, 0, 5}, 0, 0},
        {"   finished 100 problems at 23:59:59 with   123   repeats   ELAPSED TIME= 1:02:05\r",
         100,
         {23, 59, 59},
         123,
         3725},
        {"   finished 1000 problems at 0:01:10 with   0   repeats   ELAPSED TIME= 45 sec", 1000, {0, 1, 10}, 0, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const LineReading r = ReadLine(c.line);
        ASSERT_EQ(r.kind, Kind::kFinish) << r.reason;
        EXPECT_EQ(r.finish.problems, c.problems);
        EXPECT_EQ(r.finish.time.hour, c.time.hour);
        EXPECT_EQ(r.finish.time.minute, c.time.minute);
        EXPECT_EQ(r.finish.time.second, c.time.second);
        EXPECT_EQ(r.finish.errors, c.errors);
        EXPECT_EQ(r.finish.elapsedSeconds, c.elapsed);
    }
}

TEST(ReadLine, BlankLines) {
    // A lone CR is what remains of an empty CR LF line once it is split at the LF. Such lines need
    // their own kind, or ParseLog would list them among the skipped ones.
    for (const char* line : {"", "\r", "   ", " \t \r"}) EXPECT_EQ(ReadLine(line).kind, Kind::kBlank);
}

TEST(ReadLine, DamagedLinesSayWhy) {
    // Pairs a damaged line with a part of the reason it must give. The near misses mark the
    // limits: 1993 has no 29 February, hours may have one digit but minutes need two, and 32768 is
    // one more than a 16-bit setting holds. Numbers with a plain drill name missing them, or given
    // to a mixed one, are refused as well.
    const std::pair<const char*, const char*> cases[] = {
        {"hello world", "not a start or finish line"},
        {"ANNA : Addition [0/9/0/9/100/0/5/2] at 9:05:07 on 1992/13/15", "no date"},
        {"ANNA : Addition [0/9/0/9/100/0/5/2] at 9:05:07 on 1993/02/29", "no date"},
        {"ANNA : Addition [0/9/0/9/100/0/5/2] at 9:05:07 on 92/01/15", "no date"},
        {"ANNA : Addition [0/9/0/9/100/0/5/2] at 9:05:07 on 1992/01/1", "no date"},
        {"ANNA : Addition [0/9/0/9/100/0/5/2] at 24:00:00 on 1992/01/15", "no start time"},
        {"ANNA : Addition [0/9/0/9/100/0/5/2] at 9:5:07 on 1992/01/15", "no start time"},
        {"ANNA : Addition [0/9/0/9/100/0/5/2] 9:05:07 on 1992/01/15", "no start time"},
        {"ANNA : Addition 0/9/0/9/100/0/5/2 at 9:05:07 on 1992/01/15", "no settings in brackets"},
        {"ANNA : Addition [0/9/0/9/100/0/5] at 9:05:07 on 1992/01/15", "eight numbers"},
        {"ANNA : Addition [0/9/0/9/100/0/5/2/1] at 9:05:07 on 1992/01/15", "eight numbers"},
        {"ANNA : Addition [0/9/0/9/32768/0/5/2] at 9:05:07 on 1992/01/15", "eight numbers"},
        {"ANNA : Addition [0/9/0/9/ 10/0/5/2] at 9:05:07 on 1992/01/15", "eight numbers"},
        {"ANNA : Addition [ No profile ] at 9:05:07 on 1992/01/15", "eight numbers"},
        {"ANNA : All Mixed Up [0/9/0/9/100/0/5/2] at 9:05:07 on 1992/01/15", "No profile"},
        {"ANNA : Sums [0/9/0/9/100/0/5/2] at 9:05:07 on 1992/01/15", "unknown drill name"},
        {"ANNA Addition [0/9/0/9/100/0/5/2] at 9:05:07 on 1992/01/15", "unknown drill name"},
        {" : Addition [0/9/0/9/100/0/5/2] at 9:05:07 on 1992/01/15", "no pupil name"},
        {"   finished  XX problems at 9:12:30 with   3   repeats   ELAPSED TIME= 7:23", "no count of problems"},
        {"   finished  20 problems at 25:12:30 with   3   repeats   ELAPSED TIME= 7:23", "no finish time"},
        {"   finished  20 problems at 9:12:30 with   -3   repeats   ELAPSED TIME= 7:23", "below zero"},
        {"   finished  20 problems at 9:12:30 with   3   repeats", "no elapsed time"},
        {"   finished  20 problems at 9:12:30 with   3   repeats   ELAPSED TIME= soon", "elapsed time unreadable"},
        {"   finished  20 problems at 9:12:30 with   3   repeats   ELAPSED TIME= 7:23 extra", "elapsed time"},
    };
    for (const auto& [line, why] : cases) {
        SCOPED_TRACE(line);
        const LineReading r = ReadLine(line);
        ASSERT_EQ(r.kind, Kind::kUnreadable);
        // Looks for a part of the reason only, so its wording can grow without breaking the test.
        EXPECT_NE(r.reason.find(why), std::string::npos) << r.reason;
    }
}

TEST(ParseElapsedText, TheDrillsTextForms) {
    // Hours have no upper limit here, unlike a time of day: "30:00:00" is 108000 s. "9:06:08" is
    // 32768 s, just past what a signed 16-bit count holds.
    const std::pair<const char*, std::int64_t> good[] = {
        {"7 sec", 7},    {"45 sec", 45},    {"0 sec", 0},      {"1:05", 65},       {"10:00", 600},
        {"59:59", 3599}, {"1:00:00", 3600}, {"1:02:05", 3725}, {"9:06:08", 32768}, {"30:00:00", 108000},
    };
    for (const auto& [text, seconds] : good) EXPECT_EQ(report::ParseElapsedText(text), seconds) << text;
    // A duration has one accepted spelling. A full minute must move up to the next form, so "60
    // sec" and "60:00" are refused where "1:00" and "1:00:00" would do, and parts after the first
    // need two digits.
    for (const char* text : {"", "sec", " sec", "60 sec", "7sec", "7 secs", "1:5", "1:60", "60:00", "1:02:60",
                             "1:2:03", "-5 sec", "1:02:03:04", "1:05 sec", "7:"}) {
        EXPECT_EQ(report::ParseElapsedText(text), std::nullopt) << text;
    }
}

TEST(ParseLog, PairsStartAndFinishLines) {
    const std::string log = report_test::ClassroomLog();
    const report::ProgressLog parsed = ParseLog(log);
    ASSERT_EQ(parsed.drills.size(), 36u);
    const report::Drill& first = parsed.drills[0];
    EXPECT_EQ(first.pupil, "ANNA");
    EXPECT_EQ(first.startLine, 1);
    EXPECT_TRUE(first.finished);
    EXPECT_EQ(first.problems, 20);
    EXPECT_EQ(first.errors, 6);
    EXPECT_EQ(first.elapsedSeconds, 120);
    EXPECT_EQ(parsed.drills[1].startLine, 4);
    EXPECT_EQ(parsed.lineCount, 107);
    ASSERT_EQ(parsed.skipped.size(), 1u);
    // This start line breaks off inside its date. It becomes a skipped line and adds no drill, and
    // its text is kept without the line end.
    EXPECT_EQ(parsed.skipped[0].number, 104);
    EXPECT_EQ(parsed.skipped[0].text, "ANNA : Addition [0/9/0/9/20/0/5/2] at 9:30:00 on 1992/0");
}

TEST(ParseLog, CutOffDrillsAndStrayLines) {
    const std::string log =
        "   finished  20 problems at 9:12:30 with   3   repeats   ELAPSED TIME= 7:23\r\n"  // no start before it
        "\r\n"
        "ANNA : Addition [0/9/0/9/100/0/5/2] at 9:05:07 on 1992/01/15\r\n"  // cut off: the program ended
        "ANNA : Division [1/81/1/9/10/0/5/2] at 9:20:00 on 1992/01/15\r\n"
        "some noise\r\n"  // between start and finish: the drill still gets its finish line
        "   finished  10 problems at 9:21:00 with   0   repeats   ELAPSED TIME= 1:00\r\n"
        "\r\n"
        "BEN : All Mixed Up [ No profile ] at 10:00:00 on 1992/01/15";  // cut off at the end of the file
    const report::ProgressLog parsed = ParseLog(log);
    ASSERT_EQ(parsed.drills.size(), 3u);
    // A second start line closes the drill still open, which stays in the list as unfinished. The
    // later finish line goes to the newer drill.
    EXPECT_FALSE(parsed.drills[0].finished);
    EXPECT_TRUE(parsed.drills[1].finished);
    EXPECT_EQ(parsed.drills[1].problems, 10);
    EXPECT_EQ(parsed.drills[1].elapsedSeconds, 60);
    EXPECT_FALSE(parsed.drills[2].finished);
    EXPECT_EQ(parsed.drills[2].startLine, 8);
    EXPECT_EQ(parsed.lineCount, 8);
    // Only the stray finish line and the noise are listed: blank lines are counted in lineCount
    // but not reported as skipped.
    ASSERT_EQ(parsed.skipped.size(), 2u);
    EXPECT_EQ(parsed.skipped[0].number, 1);
    EXPECT_EQ(parsed.skipped[0].reason, "finish line without a start line");
    EXPECT_EQ(parsed.skipped[1].number, 5);
    EXPECT_EQ(parsed.skipped[1].text, "some noise");
}

TEST(ParseLog, LineFeedsAloneAndSeveralRunsAppended) {
    std::string run = report_test::StartLine({"ANNA", "Addition", "0/9/0/9/10/0/5/2", "9:00:00", "1992/01/15"}) +
                      report_test::FinishLines(10, "9:01:00", 1, "1:00");
    std::string lf;
    // Dropping the CRs leaves LF line ends, which must give the same drills and line numbers.
    for (char c : run + run) {
        if (c != '\r') lf += c;
    }
    const report::ProgressLog parsed = ParseLog(lf);
    ASSERT_EQ(parsed.drills.size(), 2u);
    EXPECT_TRUE(parsed.drills[0].finished && parsed.drills[1].finished);
    EXPECT_EQ(parsed.drills[1].startLine, 4);
    EXPECT_TRUE(parsed.skipped.empty());
    // Empty text has no lines at all, not one empty line.
    EXPECT_EQ(ParseLog("").lineCount, 0);
    EXPECT_TRUE(ParseLog("\r\n\r\n").drills.empty());
}

TEST(ParseLog, DrillPastMidnightEndsNextDay) {
    // A finish line holds no date, so the day must follow from the start: 23:58:30 plus 160 s is
    // 0:01:10 on 1993/01/01. Starting on 31 December makes day, month and year all change.
    const report::ProgressLog parsed = ParseLog(
        report_test::StartLine({"CLARA", "Mult/Div Mixed", " No profile ", "23:58:30", "1992/12/31"}) +
        report_test::FinishLines(12, "0:01:10", 2, "2:40"));
    ASSERT_EQ(parsed.drills.size(), 1u);
    const report::Drill& d = parsed.drills[0];
    EXPECT_EQ(d.elapsedSeconds, 160);
    EXPECT_EQ(report::DateOfDay(report::DayOfMoment(d.Finish())).year, 1993);
    EXPECT_EQ(report::DateOfDay(report::DayOfMoment(d.Finish())).day, 1);
}

TEST(Calendar, DayNumbersRoundTrip) {
    EXPECT_EQ(report::DayNumber({1970, 1, 1}), 0);
    // 22 years of 365 days, 5 leap days from 1972 to 1988 and 14 days into January: 8030 + 5 + 14
    // = 8049.
    EXPECT_EQ(report::DayNumber({1992, 1, 15}), 8049);
    EXPECT_EQ(report::DayNumber({1969, 12, 31}), -1);
    // Covers years from before 0 to past 9999. The step of 997 days doesn't divide evenly into
    // years, so the samples fall on varying months and days.
    for (std::int64_t day = -800000; day < 3000000; day += 997) {
        const report::Date date = report::DateOfDay(day);
        ASSERT_EQ(report::DayNumber(date), day) << date.year << "-" << date.month << "-" << date.day;
    }
    // Moments are seconds from the start of 1970, and the division must round down: plain integer
    // division would give 0 for -1 and put the last second of 1969 into 1970.
    EXPECT_EQ(report::DayOfMoment(-1), -1);
    EXPECT_EQ(report::DayOfMoment(86399), 0);
}

}  // namespace
