// Logs far larger than what the report keeps: what is kept stays within its
// limits while the log is read, the figures stay exact, and the page stays
// within its size saying what it leaves out.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "html_cells.h"
#include "report/csv_export.h"
#include "report/html_report.h"
#include "report/log_parser.h"
#include "report/report_data.h"
#include "sample_log.h"

namespace {

using report_test::Count;
using report_test::FinishLines;
using report_test::RowCells;
using report_test::StartLine;

// A small deterministic random source, so a failure can be repeated.
struct Random {
    std::uint64_t state;
    unsigned Below(unsigned n) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<unsigned>((state >> 33) % n);
    }
};

std::string DateText(int year, int month, int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", year, month, day);
    return text;
}

// A hostile log: thousands of names, dates over eight thousand years, noise,
// lines too long; five names (the first of the log) come back all along.
std::string HostileLog(int drills) {
    Random random{1992};
    const char* regulars[] = {"ANNA", "BEN : 4B", "CLARA", "=CMD()", "DAN"};
    std::string log;
    for (int i = 0; i < drills; ++i) {
        const std::string name = i < 5 || random.Below(3) == 0 ? regulars[i < 5 ? i : random.Below(5)]
                                                               : "NAME " + std::to_string(i);
        const int op = static_cast<int>(random.Below(7));
        const int year = 1000 + static_cast<int>(random.Below(8000));
        const std::string date = DateText(year, 1 + static_cast<int>(random.Below(12)),
                                          1 + static_cast<int>(random.Below(28)));
        log += StartLine(
            {name, report::kOperationNames[op], op < 4 ? "-5/9/0/9/20/0/5/2" : " No profile ", "10:00:00", date});
        switch (random.Below(8)) {
            case 0: break;  // cut off
            case 1: log += "noise & <b>" + std::to_string(i) + "</b>\r\n"; break;
            case 2: log += std::string(3000, '&') + "\r\n"; break;
            default:
                log += FinishLines(static_cast<int>(random.Below(50)), "10:02:00", static_cast<int>(random.Below(9)),
                                   "2:00");
        }
    }
    return log;
}

report::ReportLimits SmallLimits() {
    report::ReportLimits limits;
    limits.figures.pupils = 5;
    limits.figures.dayTallies = 64;  // more than the 8 per pupil that the widest periods need
    limits.figures.countedOtherNames = 100;
    limits.listedDrills = 50;
    limits.skippedWithText = 3;
    limits.skippedByNumber = 4;
    return limits;
}

TEST(ReportGatherer, KeepsWithinItsLimitsAndTheFiguresStayExact) {
    const std::string log = HostileLog(4000);
    const report::ReportLimits limits = SmallLimits();

    report::ReportGatherer gatherer(limits);
    report::LogReader reader(gatherer);
    for (std::size_t at = 0; at < log.size(); at += 997) {
        reader.Feed(std::string_view(log).substr(at, 997));
        ASSERT_LE(gatherer.Counter().PupilCount(), limits.figures.pupils);
        ASSERT_LE(gatherer.Counter().DayTallyCount(), limits.figures.dayTallies);
        ASSERT_LE(gatherer.Counter().OtherNamesKept(), limits.figures.countedOtherNames);
        ASSERT_LE(gatherer.LatestKept(), limits.listedDrills);
        ASSERT_LE(gatherer.SkippedKept(), limits.skippedWithText + limits.skippedByNumber);
    }
    reader.Finish();
    const report::ReportData data = gatherer.Finish(reader.LineCount());

    // The same log read whole, every drill held, as the reference.
    const report::ProgressLog whole = report::ParseLog(log);
    const std::set<std::string> shown = {"ANNA", "BEN : 4B", "CLARA", "=CMD()", "DAN"};
    std::map<std::string, report::Tally> byName;
    std::map<std::string, std::array<report::Tally, 7>> byNameAndOperation;
    report::Tally others, all;
    std::set<std::string> otherNames;
    std::vector<const report::Drill*> shownDrills;
    for (const report::Drill& d : whole.drills) {
        all.Add(d);
        if (shown.count(d.pupil)) {
            byName[d.pupil].Add(d);
            byNameAndOperation[d.pupil][d.operation - 1].Add(d);
            shownDrills.push_back(&d);
        } else {
            others.Add(d);
            otherNames.insert(d.pupil);
        }
    }
    ASSERT_GT(otherNames.size(), 1000u);

    const report::ClassFigures& f = data.figures;
    auto same = [](const report::Tally& a, const report::Tally& b) {
        return a.drills == b.drills && a.unfinished == b.unfinished && a.problems == b.problems &&
               a.errors == b.errors && a.timedSeconds == b.timedSeconds && a.timedProblems == b.timedProblems;
    };
    EXPECT_TRUE(same(f.all, all));
    EXPECT_TRUE(same(f.others.all, others));
    EXPECT_EQ(f.others.names, limits.figures.countedOtherNames);
    EXPECT_TRUE(f.others.moreNames);
    EXPECT_GT(f.dayWidth, 1024) << "dates over thousands of years need wide periods";

    ASSERT_EQ(f.pupils.size(), 5u);
    for (std::size_t i = 0; i < f.pupils.size(); ++i) {
        const report::PupilFigures& p = f.pupils[i];
        SCOPED_TRACE(p.name);
        if (i > 0) {
            EXPECT_LT(f.pupils[i - 1].name, p.name);
        }
        EXPECT_TRUE(same(p.all, byName[p.name]));
        // Every period starts a multiple of the width after the year 0, in order, and the
        // periods add up to the pupil's figures.
        auto check = [&](const std::vector<report::DayTally>& periods, const report::Tally& total) {
            report::Tally sum;
            for (std::size_t k = 0; k < periods.size(); ++k) {
                EXPECT_EQ((periods[k].day - report::DayNumber({0, 1, 1})) % f.dayWidth, 0) << periods[k].day;
                if (k > 0) {
                    EXPECT_LT(periods[k - 1].day, periods[k].day);
                }
                sum.Add(periods[k].tally);
            }
            EXPECT_TRUE(same(sum, total));
        };
        check(p.days, p.all);
        for (int op = 0; op < 7; ++op) {
            EXPECT_TRUE(same(p.byOperation[op], byNameAndOperation[p.name][op]));
            check(p.daysByOperation[op], p.byOperation[op]);
        }
    }

    // The latest drills of the pupils shown, each with its pupil.
    ASSERT_EQ(data.latest.size(), limits.listedDrills);
    for (std::size_t k = 0; k < data.latest.size(); ++k) {
        const report::Drill& expected = *shownDrills[shownDrills.size() - data.latest.size() + k];
        EXPECT_EQ(data.latest[k].drill.startLine, expected.startLine);
        EXPECT_EQ(f.pupils[data.latest[k].pupil].name, expected.pupil);
    }

    EXPECT_EQ(data.skippedCount, static_cast<std::int64_t>(whole.skipped.size()));
    EXPECT_EQ(data.lineCount, whole.lineCount);
    ASSERT_EQ(data.skipped.size(), 3u);
    ASSERT_EQ(data.skippedNumbers.size(), 4u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(data.skipped[k].number, whole.skipped[k].number);
        EXPECT_EQ(data.skipped[k].text, whole.skipped[k].text.substr(0, report::kSkippedTextBytes));
    }
    EXPECT_EQ(data.skippedNumbers[3], whole.skipped[6].number);
}

TEST(ReportHtml, NamesPastTheLimitAreCountedTogether) {
    report::ReportLimits limits;
    limits.figures.pupils = 2;  // ANNA and BEN come first in the log, CLARA after
    const std::string log = report_test::ClassroomLog();
    report::LogSource source(log);
    const std::string html = report::ReportHtml(report::ReadReport(source, limits), "Progress");

    EXPECT_EQ(Count(html, "<section class=\"pupil\""), 2u);
    EXPECT_EQ(html.find(">CLARA<"), std::string::npos);
    EXPECT_EQ(RowCells(html, "<td>Other names"),
              (std::vector<std::string>{"Other names (1 other name)", "13", "222", "41", "84 %", "5.5 s", "", ""}));
    EXPECT_EQ(RowCells(html, "<td>Class</td>"),
              (std::vector<std::string>{"Class", "36 (1 unfinished)", "782", "125", "86 %", "6.6 s", "", ""}));
    EXPECT_NE(html.find("2 pupils and 1 other name \xC2\xB7 36 drills"), std::string::npos);
    EXPECT_NE(html.find("the first 2 names are shown; the 13 drills of 1 other name are counted in the class "
                        "figures only"),
              std::string::npos);
}

TEST(ReportHtml, ManyDaysAreCountedInPeriods) {
    report::ReportLimits limits;
    limits.figures.dayTallies = 40;  // the classroom log has 55 pupil, operation and day tallies
    const std::string log = report_test::ClassroomLog();
    report::LogSource source(log);
    const report::ReportData data = report::ReadReport(source, limits);
    const std::int64_t width = data.figures.dayWidth;
    ASSERT_GT(width, 1);
    const std::string html = report::ReportHtml(data, "Progress");
    const std::string periods = "periods of " + std::to_string(width) + " days";
    EXPECT_NE(html.find("the charts and trends count " + periods + "."), std::string::npos);
    EXPECT_NE(html.find("Accuracy on the last "), std::string::npos);
    EXPECT_EQ(Count(html, " " + periods + " with drills: "), 6u) << "a trend's label and title, for each pupil";
    EXPECT_EQ(Count(html, "<figcaption>Accuracy by period of " + std::to_string(width) + " days</figcaption>"), 3u);
    // A point's label names its period: from its first to its last day.
    const std::regex label("<title>Addition, (\\d{4}-\\d\\d-\\d\\d) to (\\d{4}-\\d\\d-\\d\\d): ");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(html, m, label));
    EXPECT_LE(m[1].str(), "1992-01-13");
    EXPECT_GE(m[2].str(), "1992-01-13");
    // Still every drill is listed: only the charts are coarser.
    EXPECT_EQ(html.find("This page lists the latest"), std::string::npos);
}

TEST(ReportHtml, ASmallPageLeavesOutChartsThenTheOldestDrills) {
    report::ReportLimits limits;
    limits.pageBytes = 20000;  // the classroom log's whole page is some 39,000 bytes, 21,000 without charts
    const std::string log = report_test::ClassroomLog();
    report::LogSource source(log);
    const std::string html = report::ReportHtml(report::ReadReport(source, limits), "Progress");

    EXPECT_LE(html.size(), limits.pageBytes);
    EXPECT_EQ(Count(html, "<svg class=\"chart\""), 0u);
    EXPECT_NE(html.find("The charts of 3 pupils are left out to keep this page small."), std::string::npos);
    // The figures are all there; the drill lists hold the latest drills that fit.
    EXPECT_EQ(RowCells(html, "<td>Class</td>")[1], "36 (1 unfinished)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(html, m, std::regex("This page lists the latest (\\d+) of 36 drills")));
    const int listed = std::stoi(m[1]);
    EXPECT_GT(listed, 5);
    EXPECT_LT(listed, 36);
    EXPECT_EQ(Count(html, "<tr><td>1992-"), static_cast<std::size_t>(listed));
    EXPECT_NE(html.find("<td>1992-02-03</td><td class=\"n\">9:40:00"), std::string::npos) << "the latest drill";
    EXPECT_EQ(html.find("<td>1992-01-13</td>"), std::string::npos) << "the first day's drills";
    EXPECT_NE(html.find("The list below shows the latest "), std::string::npos);
}

// The most a page can need without charts and drill lists: as many pupils as
// are shown, each with long names of characters that take the most room once
// escaped and in UTF-8, every operation, many lines not read; and far more
// drills, with the widest rows, than the page can list.
TEST(ReportHtml, TheLargestPageStaysWithinItsSize) {
    const report::ReportLimits limits;
    std::string log;
    const std::string wide = "-32768/-32768/-32768/-32768/-32768/-32768/-32768/-32768";
    for (int i = 0; i < 45000; ++i) {  // first in the log, so among the names shown
        log += StartLine({"WIDE", "Multiplication", wide, "0:00:01", "1992/01/15"}) +
               FinishLines(99999, "0:00:00", 99999, "23:59:59");
    }
    for (std::size_t n = 0; n < limits.figures.pupils + 100; ++n) {
        std::string name = std::to_string(n) + " ";
        while (name.size() < 900) name += "\"\"\"\"&<\xDB";  // " is 6 bytes escaped
        for (int op = 0; op < 7; ++op) {
            log += StartLine({name, report::kOperationNames[op], op < 4 ? wide : " No profile ", "9:00:00",
                              DateText(1992, 1 + op, 1 + static_cast<int>(n % 28))}) +
                   FinishLines(10, "9:01:00", 3, "1:00");
        }
    }
    for (int i = 0; i < 6000; ++i) log += std::string(1000, i % 2 ? '&' : '\xDB') + "\r\n";

    report::LogSource source(log);
    const std::string html = report::ReportHtml(report::ReadReport(source, limits), "Progress");
    EXPECT_LE(html.size(), limits.pageBytes);
    EXPECT_GT(html.size(), limits.pageBytes * 9 / 10) << "the drill lists fill what is left";
    EXPECT_NE(html.find("the first 500 names are shown"), std::string::npos);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(html, m, std::regex("This page lists the latest (\\d+) of (\\d+) drills")));
    EXPECT_EQ(Count(html, "<tr><td>1992-"), std::stoul(m[1]));
    EXPECT_GT(std::stoul(m[1]), 10000u) << "the drill lists keep a good share of the page";
    EXPECT_EQ(m[2].str(), std::to_string(45000 + 7 * 499));
    EXPECT_NE(html.find(", and 500 more.</p>"), std::string::npos) << "lines not read past those named";
}

TEST(DrillsCsv, ItKeepsEveryDrillOfAHostileLog) {
    const std::string log = HostileLog(3000);
    report::CsvStream stream(log);
    std::string csv;
    for (std::string chunk; stream.Next(chunk);) csv += chunk;
    const report::ProgressLog whole = report::ParseLog(log);
    EXPECT_EQ(Count(csv, "\r\n"), whole.drills.size() + 1);
    EXPECT_EQ(csv, report::DrillsCsv(whole));
}

}  // namespace
