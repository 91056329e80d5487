/*
 * Renders whole progress pages from log text and looks in the HTML for the figures, rows, charts
 * and notices a reader should find. The ReportHtml tests go through Report, which reads, gathers
 * and renders in one go, so a failure may come from any of those stages. RowCells picks a table
 * row by a marker and strips its tags, while Count and plain searches look at the markup itself.
 * The last tests call the escaping and chart functions directly, without a log.
 */
#include <gtest/gtest.h>

#include "html_cells.h"
#include "report/figures.h"
#include "report/html_report.h"
#include "report/html_text.h"
#include "report/log_parser.h"
#include "report/log_source.h"
#include "report/report_data.h"
#include "report/svg_chart.h"
#include "sample_log.h"

namespace {

using report_test::Count;
using report_test::RowCells;

std::string Report(const std::string& logText) {
    report::LogSource source(logText);
    return report::ReportHtml(report::ReadReport(source), "Progress");
}

using Cells = std::vector<std::string>;
const std::string kDash = "\xE2\x80\x94";

TEST(ReportHtml, ClassOverviewFigures) {
    // RowCells takes the first row that holds the marker, and the names come back in other tables,
    // so the drill count in the marker ties it to this one. Accuracy is problems / (problems +
    // errors): 260 / 326 gives ANNA's 80 %, and 2310 s / 260 her 8.9 s.
    const std::string html = Report(report_test::ClassroomLog());
    // ANNA: Addition 120 problems / 21 errors, Multiplication 120 / 45,
    // Subtraction 20 / 0; 2310 s over 260 problems; one drill cut off.
    EXPECT_EQ(RowCells(html, "<td><a href=\"#pupil-1\">ANNA</a></td><td class=\"n\">14"),
              (Cells{"ANNA", "14 (1 unfinished)", "260", "66", "80 %", "8.9 s", "1992-02-03",
                     "Accuracy on the last 7 days with drills: 71 % to 100 %"}));
    EXPECT_EQ(RowCells(html, ">BEN : 4B</a></td><td class=\"n\">9"),
              (Cells{"BEN : 4B", "9", "300", "18", "94 %", "5.6 s", "1992-01-31",
                     "Accuracy on the last 6 days with drills: 95 % to 94 %"}));
    // CLARA's last drill starts on the 31st and ends after midnight.
    EXPECT_EQ(RowCells(html, ">CLARA</a></td><td class=\"n\">13"),
              (Cells{"CLARA", "13", "222", "41", "84 %", "5.5 s", "1992-01-31",
                     "Accuracy on the last 6 days with drills: 80 % to 89 %"}));
    // The class is worked out from the sums, not by averaging the pupils' percentages: 782 / (782
    // + 125) is 86 %.
    EXPECT_EQ(RowCells(html, "<td>Class</td>"),
              (Cells{"Class", "36 (1 unfinished)", "782", "125", "86 %", "6.6 s", "", ""}));

    // Accuracy by operation, weak ones marked.
    const auto byOp = RowCells(html.substr(html.find("Accuracy by operation")), ">ANNA</a>");
    // ANNA's only Division drill was cut off, so its column holds a dash like the operations she
    // never drilled, not 0 %.
    EXPECT_EQ(byOp, (Cells{"ANNA", "85 %", "100 %", "73 %", kDash, kDash, kDash, kDash}));
    EXPECT_NE(html.find("<td class=\"n low\">73 %</td>"), std::string::npos);

    EXPECT_NE(html.find("1992-01-13 to 1992-02-03 \xC2\xB7 3 pupils \xC2\xB7 36 drills (1 unfinished)"),
              std::string::npos);
}

TEST(ReportHtml, PupilSectionsChartsAndDrillLists) {
    const std::string html = Report(report_test::ClassroomLog());
    EXPECT_EQ(Count(html, "<section class=\"pupil\""), 3u);
    // Two charts per pupil; a line for each operation drilled on several days.
    EXPECT_EQ(Count(html, "<svg class=\"chart\""), 6u);
    EXPECT_EQ(Count(html, "<svg class=\"spark\""), 3u);
    // The overview links to "#pupil-1", so searching for the id finds the section itself; the
    // slice ends where the next pupil's begins.
    const std::string anna = html.substr(html.find("id=\"pupil-1\""),
                                         html.find("id=\"pupil-2\"") - html.find("id=\"pupil-1\""));
    EXPECT_EQ(Count(anna, "<polyline"), 4u);  // Addition and Multiplication, in both charts
    EXPECT_NE(anna.find("<title>Addition, 1992-01-13: 77 % (20 problems, 6 errors)</title>"), std::string::npos);
    EXPECT_NE(anna.find("<title>Multiplication, 1992-01-31: 12.0 s per problem (20 problems in 4:00)</title>"),
              std::string::npos);

    // A drill without a finish line still gets a full row, with dashes for the five results it
    // lacks.
    EXPECT_EQ(RowCells(anna, "<td>1992-02-03</td><td class=\"n\">9:00:00"),
              (Cells{"1992-02-03", "9:00:00", "unfinished", "Division", "1/81/1/9/10/0/5/2", kDash, kDash, kDash,
                     kDash, kDash}));
    EXPECT_EQ(RowCells(anna, "<td>1992-01-13</td><td class=\"n\">9:05:07"),
              (Cells{"1992-01-13", "9:05:07", "9:07:07", "Addition", "0/9/0/9/20/0/5/2", "20", "6", "77 %", "2:00",
                     "6.0 s"}));
    EXPECT_EQ(RowCells(html, "23:58:30"), (Cells{"1992-01-31", "23:58:30", "0:01:10 next day", "Mult/Div Mixed",
                                                 "mixed", "12", "2", "86 %", "2:40", "13.3 s"}));
    // An average over no problems would print as nan or inf; the blank after "inf" stands for the
    // unit that would follow.
    EXPECT_EQ(html.find("nan"), std::string::npos);
    EXPECT_EQ(html.find("inf "), std::string::npos);
}

TEST(ReportHtml, LinesNotReadAreListedByNumber) {
    const std::string html = Report(report_test::ClassroomLog());
    EXPECT_EQ(RowCells(html, "no date at the end"),
              (Cells{"104", "no date at the end", "ANNA : Addition [0/9/0/9/20/0/5/2] at 9:30:00 on 1992/0"}));
    EXPECT_NE(html.find("1 of 107 lines"), std::string::npos);

    // Past the first few hundred, only the numbers.
    std::string noise;
    // Of the 600 unreadable lines, 1 to 500 keep their text and 501 to 600 are only named by
    // number.
    for (int i = 0; i < 600; ++i) noise += "noise\r\n";
    const std::string many = Report(noise);
    EXPECT_EQ(Count(many, "<td class=\"text\">noise</td>"), 500u);
    EXPECT_NE(many.find("Further lines not read: 501, 502, "), std::string::npos);
    EXPECT_NE(many.find(", 600.</p>"), std::string::npos);
    EXPECT_NE(many.find("No drills in the log yet."), std::string::npos);
}

TEST(ReportHtml, NamesAreEscapedAndConverted) {
    const std::string html = Report(
        report_test::StartLine(
            {"<SCRIPT>ALERT(1)</SCRIPT> & \"CO\"", "Addition", "0/9/0/9/10/0/5/2", "9:00:00", "1992/01/15"}) +
        report_test::StartLine({"J\x94RG \x01", "Addition", "0/9/0/9/10/0/5/2", "9:00:00", "1992/01/15"}) +
        "<b>bold</b>\r\n");
    EXPECT_EQ(html.find("<SCRIPT"), std::string::npos);
    EXPECT_NE(html.find("&lt;SCRIPT&gt;ALERT(1)&lt;/SCRIPT&gt; &amp; &quot;CO&quot;"), std::string::npos);
    // The log's bytes are read as code page 437, where 0x94 is ö and even the control code 0x01
    // has a glyph.
    EXPECT_NE(html.find("J\xC3\xB6RG \xE2\x98\xBA"), std::string::npos);  // JöRG ☺
    EXPECT_NE(html.find("&lt;b&gt;bold&lt;/b&gt;"), std::string::npos);
}

TEST(ReportHtml, SelfContained) {
    const std::string html = Report(report_test::ClassroomLog());
    for (const char* outside :
         {"<script", "<link", "<img", "<iframe", "src=", "url(", "@import", "http:", "https:", "//"}) {
        // This also fails on an xmlns address in the SVG; inline SVG in HTML needs none.
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    }
    EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
    EXPECT_NE(html.find("@page { size: A4"), std::string::npos);
}

TEST(EscapeHtml, SpecialCharacters) {
    // The ampersand must not be escaped after the others, or "&lt;" would turn into "&amp;lt;".
    EXPECT_EQ(report::EscapeHtml("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
    EXPECT_EQ(report::EscapeHtml("plain"), "plain");
}

TEST(Charts, AxesHoldTheirValues) {
    // Pairs of the largest value and the round axis top expected for it. With nothing to show the
    // top is 1, and a value already round, such as 0.3, gets no extra step.
    const std::pair<double, double> counts[] = {{0, 1},     {0.18, 0.2}, {0.3, 0.3}, {4.2, 5},     {12, 15},
                                                {13.3, 15}, {99, 100},   {101, 150}, {3725, 4000}, {0.004, 0.004}};
    for (const auto& [largest, top] : counts) {
        const report::Axis axis = report::CountAxis(largest, "s");
        EXPECT_NEAR(axis.max, top, 1e-9) << largest;
        // Compared without the tolerance: a top a rounding error too low would leave the largest
        // value outside the chart.
        EXPECT_GE(axis.max, largest);
        EXPECT_LE(axis.ticks.size(), 6u);
        EXPECT_GE(axis.ticks.size(), 2u);
        // Every tick says its own value: no two alike from too few decimals.
        for (std::size_t i = 1; i < axis.ticks.size(); ++i) {
            EXPECT_NE(axis.ticks[i].second, axis.ticks[i - 1].second) << largest;
        }
    }
    // With one decimal, 0.05 and 0.10 would both read "0.1 s".
    EXPECT_EQ(report::CountAxis(0.18, "s").ticks[1].second, "0.05 s");
    // Day 8049 is 1992-01-15. A single day has no width to divide, yet must give one tick.
    const report::Axis one = report::DayAxis(8049, 8049);
    ASSERT_EQ(one.ticks.size(), 1u);
    EXPECT_EQ(one.ticks[0].second, "1992-01-15");
    const report::Axis two = report::DayAxis(8049, 8050);
    ASSERT_EQ(two.ticks.size(), 2u);
    EXPECT_EQ(two.ticks[1].second, "1992-01-16");
    EXPECT_EQ(report::DayAxis(8049, 8449).ticks.size(), 4u);
}

TEST(Charts, PointsStayInsideTheChart) {
    // Shares run from 0 to 1, so 0.5 lands halfway between y 182 and y 10, at 96; -5 and 7 are
    // held at those edges and keep their labels.
    report::ChartSeries s{"#000", false, {{0, -5, "below"}, {10, 0.5, "middle"}, {20, 7, "above"}}};
    const std::string svg = report::LineChartSvg("test", report::DayAxis(0, 20), report::PercentAxis(), {s});
    EXPECT_NE(svg.find("points=\"60,182 278,96 496,10\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("<title>above</title>"), std::string::npos);
}

}  // namespace
