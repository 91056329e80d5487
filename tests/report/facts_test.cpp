// The facts of Answers in the report: lines read or refused, each fact's
// figures and state from its last three asks, the grid's rows and columns,
// the facts to practise, the class's most missed facts, the CSV file of the
// facts and numbo-report's options for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/answers_parser.h"
#include "report/arguments.h"
#include "report/fact_grid.h"
#include "report/fact_table.h"
#include "report/facts_csv.h"
#include "report/html_report.h"
#include "report/log_source.h"
#include "report/report_data.h"
#include "sample_log.h"
#include "scratch_dir.h"

namespace {

using report::AnswersReader;
using report::FactCounter;
using report::FactData;
using report::FactFigures;
using report::FactState;

std::string Line(const std::string& name, int drill, const std::string& problem, int answer, const std::string& typed,
                 const std::string& verdict, int ms, int tryNumber = 1,
                 const std::string& when = "2026-11-05\t10:37:12") {
    return when + "\t" + name + "\t" + std::to_string(drill) + "\t" + problem + "\t" + std::to_string(answer) + "\t" +
           typed + "\t" + verdict + "\t" + std::to_string(ms) + "\t" + std::to_string(tryNumber) + "\r\n";
}

// A class whose facts are known:
//   ANNA 2+3 fast three times: fluent; 2+4 right three times, once fast:
//   slow, median 3.5 s; 2+5 missed at its third ask and its retry right:
//   missed; 3+3 missed long ago, then fast three times: fluent again;
//   7x8 timed out, then wrong, at its one ask: missed, timed out once;
//   ANNA 3000 ms is fluent, 3001 not (2+6, 2+7).
//   BEN 2+5 missed twice: the class's most missed fact, by two pupils.
std::string ClassAnswers() {
    std::string a;
    for (int ms : {1000, 2000, 900}) a += Line("ANNA", 1, "2+3", 5, "5", "right", ms);
    for (int ms : {4000, 3500, 1000}) a += Line("ANNA", 1, "2+4", 6, "6", "right", ms);
    a += Line("ANNA", 1, "2+5", 7, "7", "right", 800);
    a += Line("ANNA", 5, "2+5", 7, "7", "right", 700);
    a += Line("ANNA", 1, "2+5", 7, "6", "wrong", 1200);
    a += Line("ANNA", 1, "2+5", 7, "7", "right", 2500, 2);
    a += Line("ANNA", 1, "3+3", 6, "5", "wrong", 600);
    for (int ms : {1100, 1200, 1300}) a += Line("ANNA", 1, "3+3", 6, "6", "right", ms);
    a += Line("ANNA", 3, "7x8", 56, "", "timeout", 4400);
    a += Line("ANNA", 3, "7x8", 56, "4", "wrong", 900, 2);
    a += Line("ANNA", 3, "7x8", 56, "56", "right", 3000, 3);
    for (int i = 0; i < 2; ++i) a += Line("ANNA", 1, "2+6", 8, "8", "right", 3000);
    for (int i = 0; i < 2; ++i) a += Line("ANNA", 1, "2+7", 9, "9", "right", 3001);
    a += Line("BEN", 7, "2+5", 7, "8", "wrong", 500);
    a += Line("BEN", 7, "2+5", 7, "", "timeout", 22000, 2);
    a += Line("BEN", 7, "2+5", 7, "1", "wrong", 500);
    return a;
}

FactData Count(const std::string& text, std::int64_t fluentMs = 3000) {
    FactCounter counter(fluentMs);
    AnswersReader reader(counter);
    reader.Feed(text);
    reader.Finish();
    return counter.Finish(reader.LineCount(), reader.Unreadable());
}

const FactFigures& Fact(const FactData& data, const std::string& pupil, const std::string& problem) {
    for (const auto& p : data.pupils) {
        if (p.name != pupil) continue;
        for (const FactFigures& f : p.facts) {
            if (report::ProblemText(f.operation, f.first, f.second) == problem) return f;
        }
    }
    throw std::runtime_error("no fact " + problem + " of " + pupil);
}

TEST(AnswersLines, ReadOrRefused) {
    const std::string good = "2026-11-05\t10:37:12\tANNA\t3\t7x8\t56\t54\twrong\t2350\t1";
    const auto a = report::ReadAnswerLine(good);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->pupil, "ANNA");
    EXPECT_EQ(a->drill, 3);
    EXPECT_EQ(a->first, 7);
    EXPECT_EQ(a->sign, 'x');
    EXPECT_EQ(a->second, 8);
    EXPECT_EQ(a->answer, 56);
    EXPECT_EQ(a->typed, "54");
    EXPECT_EQ(a->verdict, report::AnswerVerdict::kWrong);
    EXPECT_EQ(a->ms, 2350);
    EXPECT_EQ(a->tryNumber, 1);
    EXPECT_EQ(a->date.day, 5);
    EXPECT_EQ(a->time.second, 12);

    const auto negative = report::ReadAnswerLine("2026-11-05\t10:37:12\tANNA\t2\t-3-4\t-7\t\ttimeout\t4400\t2");
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->first, -3);
    EXPECT_EQ(negative->sign, '-');
    EXPECT_EQ(negative->second, 4);
    EXPECT_EQ(negative->typed, "");

    const char* refused[] = {
        "2026-11-05\t10:37:12\tANNA\t3\t7x8\t56\t54\twrong\t2350",         // nine fields
        "2026-11-05\t10:37:12\tANNA\t3\t7x8\t56\t54\twrong\t2350\t1\tx",   // eleven
        "2026-13-05\t10:37:12\tANNA\t3\t7x8\t56\t54\twrong\t2350\t1",      // month 13
        "2026-11-05\t10:37\tANNA\t3\t7x8\t56\t54\twrong\t2350\t1",         // no seconds
        "2026-11-05\t10:37:12\t\t3\t7x8\t56\t54\twrong\t2350\t1",          // no name
        "2026-11-05\t10:37:12\tANNA\t8\t7x8\t56\t54\twrong\t2350\t1",      // drill 8
        "2026-11-05\t10:37:12\tANNA\t3\t7*8\t56\t54\twrong\t2350\t1",      // no sign
        "2026-11-05\t10:37:12\tANNA\t3\t7x\t56\t54\twrong\t2350\t1",       // one operand
        "2026-11-05\t10:37:12\tANNA\t3\t7x8\t56\t5a\twrong\t2350\t1",      // typed a letter
        "2026-11-05\t10:37:12\tANNA\t3\t7x8\t56\t543\twrong\t2350\t1",     // three digits
        "2026-11-05\t10:37:12\tANNA\t3\t7x8\t56\t54\tmaybe\t2350\t1",      // verdict
        "2026-11-05\t10:37:12\tANNA\t3\t7x8\t56\t54\twrong\t-5\t1",        // negative time
        "2026-11-05\t10:37:12\tANNA\t3\t7x8\t56\t54\twrong\t2350\t0",      // try 0
        "2026-11-05\t10:37:12\tANNA\t3\t99999x8\t56\t54\twrong\t2350\t1",  // past 16 bits
    };
    for (const char* line : refused) EXPECT_FALSE(report::ReadAnswerLine(line)) << line;
}

// Split anywhere, with LF or CR LF ends and a last line without one, the
// reader finds the same answers; a line past the length limit is refused.
TEST(AnswersLines, ReadInPiecesSplitAnywhere) {
    const std::string text = Line("ANNA", 1, "2+3", 5, "5", "right", 1000) + "\r\n" +
                             "2026-11-05\t10:37:12\tBEN\t1\t1+1\t2\t2\tright\t10\t1\n" + std::string(2000, 'x') +
                             "\n" + "not an answer\r\n" + "2026-11-05\t10:37:12\tPIA\t4\t56/8\t7\t7\tright\t900\t1";
    const FactData whole = Count(text);
    EXPECT_EQ(whole.answers, 3);
    EXPECT_EQ(whole.unreadable, 2);
    EXPECT_EQ(whole.lines, 6);
    for (std::size_t split = 1; split < text.size(); split += 7) {
        FactCounter counter;
        AnswersReader reader(counter);
        reader.Feed(std::string_view(text).substr(0, split));
        reader.Feed(std::string_view(text).substr(split));
        reader.Finish();
        const FactData data = counter.Finish(reader.LineCount(), reader.Unreadable());
        ASSERT_EQ(data.answers, 3) << split;
        ASSERT_EQ(data.unreadable, 2) << split;
        ASSERT_EQ(data.pupils.size(), 3u) << split;
        EXPECT_EQ(data.pupils[2].name, "PIA");
        EXPECT_EQ(data.pupils[2].facts.at(0).operation, 4);
    }
}

TEST(Facts, FiguresAndStateOfEachFact) {
    const FactData data = Count(ClassAnswers());
    ASSERT_EQ(data.pupils.size(), 2u);
    EXPECT_EQ(data.pupils[0].name, "ANNA");
    struct Case {
        const char* pupil;
        const char* problem;
        std::int64_t asked, right, missed, timedOut;
        std::optional<std::int64_t> median;  // centiseconds
        FactState state;
    };
    const Case cases[] = {
        {"ANNA", "2+3", 3, 3, 0, 0, 100, FactState::kFluent},
        {"ANNA", "2+4", 3, 3, 0, 0, 350, FactState::kSlow},
        {"ANNA", "2+5", 3, 2, 1, 0, 75, FactState::kMissed},
        {"ANNA", "3+3", 4, 3, 1, 0, 120, FactState::kFluent},
        {"ANNA", "7x8", 1, 0, 1, 1, std::nullopt, FactState::kMissed},
        {"ANNA", "2+6", 2, 2, 0, 0, 300, FactState::kFluent},
        {"ANNA", "2+7", 2, 2, 0, 0, 300, FactState::kSlow},
        {"BEN", "2+5", 2, 0, 2, 0, std::nullopt, FactState::kMissed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pupil) + " " + c.problem);
        const FactFigures& f = Fact(data, c.pupil, c.problem);
        EXPECT_EQ(f.asked, c.asked);
        EXPECT_EQ(f.rightFirstTime, c.right);
        EXPECT_EQ(f.missed, c.missed);
        EXPECT_EQ(f.timedOut, c.timedOut);
        EXPECT_EQ(f.medianCentiseconds, c.median);
        EXPECT_EQ(f.state, c.state);
    }
    // Two seconds make 2+6's three seconds slow, and 2+3's two seconds still fluent.
    const FactData strict = Count(ClassAnswers(), 2000);
    EXPECT_EQ(Fact(strict, "ANNA", "2+6").state, FactState::kSlow);
    EXPECT_EQ(Fact(strict, "ANNA", "2+3").state, FactState::kFluent);
}

TEST(Facts, ToPractiseAndMostMissed) {
    const FactData data = Count(ClassAnswers());
    std::vector<std::string> practise;
    for (const FactFigures* f : report::FactsToPractise(data.pupils[0])) {
        practise.push_back(report::ProblemText(f->operation, f->first, f->second));
    }
    // Missed ones first (7x8 never right: the slowest), then the slow ones, slowest first.
    EXPECT_EQ(practise, (std::vector<std::string>{"7x8", "2+5", "2+4", "2+7"}));
    EXPECT_EQ(report::FactsToPractise(data.pupils[0], 2).size(), 2u);

    ASSERT_GE(data.mostMissed.size(), 3u);
    EXPECT_EQ(report::ProblemText(data.mostMissed[0].operation, data.mostMissed[0].first, data.mostMissed[0].second),
              "2+5");
    EXPECT_EQ(data.mostMissed[0].missed, 3);
    EXPECT_EQ(data.mostMissed[0].asked, 5);
    EXPECT_EQ(data.mostMissed[0].pupilsMissing, 2);
    for (const auto& k : data.mostMissed) EXPECT_GT(k.missed, 0);
}

// Rows are the first operands and columns the second, as the ranges make
// them: from the pupil's latest drill in Progress, widened to the facts asked.
TEST(Facts, GridRowsAndColumnsFollowTheRanges) {
    report::PupilFacts pupil;
    pupil.name = "ANNA";
    pupil.profileRanges[1] = report::Ranges{0, 2, 0, 1};  // Subtraction: taken away 0-2, answers 0-1
    const auto add = [&](int operation, int first, int second) {
        FactFigures f;
        f.operation = operation;
        f.first = static_cast<std::int16_t>(first);
        f.second = static_cast<std::int16_t>(second);
        f.asked = 1;
        f.state = FactState::kMissed;
        pupil.facts.push_back(f);
    };
    add(2, 1, 1);
    add(4, 12, 3);  // Division known from its facts alone: divisors 2-3, answers 2-4
    add(4, 4, 2);
    add(4, 7, 2);  // not a whole answer: no place in the grid
    std::sort(pupil.facts.begin(), pupil.facts.end(), [](const FactFigures& a, const FactFigures& b) {
        return std::tie(a.operation, a.first, a.second) < std::tie(b.operation, b.first, b.second);
    });

    const auto sub = report::ShapeOfGrid(pupil, 2);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->rows, (std::vector<std::int16_t>{0, 1, 2, 3}));
    EXPECT_EQ(sub->columns, (std::vector<std::int16_t>{0, 1, 2}));
    EXPECT_EQ(sub->possible.size(), 6u);
    EXPECT_TRUE(std::binary_search(sub->possible.begin(), sub->possible.end(),
                                   std::make_pair<std::int16_t, std::int16_t>(3, 2)));
    EXPECT_FALSE(std::binary_search(sub->possible.begin(), sub->possible.end(),
                                    std::make_pair<std::int16_t, std::int16_t>(3, 0)));

    const auto div = report::ShapeOfGrid(pupil, 4);
    ASSERT_TRUE(div);
    EXPECT_EQ(div->rows, (std::vector<std::int16_t>{4, 6, 8, 9, 12}));
    EXPECT_EQ(div->columns, (std::vector<std::int16_t>{2, 3}));
    EXPECT_FALSE(report::ShapeOfGrid(pupil, 1));  // nothing asked

    // Ranges only a foreign profile file has are not drawn.
    pupil.profileRanges[1] = report::Ranges{-100, 100, 0, 9};
    EXPECT_FALSE(report::ShapeOfGrid(pupil, 2));
}

// Each state reads without colour: a letter in every asked cell, a dot in
// every cell the ranges make but nobody asked.
TEST(Facts, GridCellsCarryALetter) {
    const FactData data = Count(ClassAnswers());
    const std::string html = report::PupilFactsHtml(data.pupils[0]);
    EXPECT_NE(html.find("title=\"2+3: fluent, asked 3, missed 0, 1.0 s\">F</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("title=\"2+4: known but slow, asked 3, missed 0, 3.5 s\">S</td>"), std::string::npos);
    EXPECT_NE(html.find("title=\"7x8: missed, asked 1, missed 1\">M</td>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"na\">\xC2\xB7</td>"), std::string::npos);
    EXPECT_NE(html.find("<caption>Multiplication: first number down, second across</caption>"), std::string::npos);
    EXPECT_NE(html.find("<h3>Facts to practise</h3>"), std::string::npos);
    EXPECT_NE(html.find("<b>3</b> fluent</span><span><b>2</b> known but slow</span><span><b>2</b> missed</span>"
                        "<span>of 7 facts asked</span>"),
              std::string::npos);
    EXPECT_EQ(html.find("Subtraction"), std::string::npos);  // no subtraction asked
}

const std::string kProgress = report_test::StartLine(
                                  {"ANNA", "Addition", "2/3/3/7/10/0/5/2", "10:30:00", "2026/11/05"}) +
                              report_test::FinishLines(10, "10:40:00", 1, "10:00");

TEST(NumboReport, FactsCsvAndPage) {
    report_test::ScratchDir dir;
    dir.Write("Progress", kProgress);
    dir.Write("answers", ClassAnswers() + Line("=HYPERLINK(\"x\")", 2, "-1-2", -3, "", "timeout", 4400));
    const auto r = dir.Report("--facts-csv facts.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string csv = dir.Read("facts.csv");
    EXPECT_EQ(csv.rfind(report::kFactsCsvHeader, 0), 0u);
    EXPECT_NE(csv.find("\r\nANNA,1,2+4,3,3,0,0,3.5,no\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nANNA,3,7x8,1,0,1,1,,no\r\n"), std::string::npos);
    EXPECT_NE(csv.find("\r\nANNA,1,2+3,3,3,0,0,1.0,yes\r\n"), std::string::npos);
    EXPECT_NE(csv.find("\r\nBEN,1,2+5,2,0,2,0,,no\r\n"), std::string::npos);
    // Formulas neutralised, in the name and in a problem that starts with a minus.
    EXPECT_NE(csv.find("\r\n\"'=HYPERLINK(\"\"x\"\")\",2,'-1-2,1,0,1,1,,no\r\n"), std::string::npos) << csv;

    const std::string page = dir.Read("report.html");
    EXPECT_NE(page.find("<h2>Facts</h2>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>2+5</td><td class=\"n\">3</td><td class=\"n\">5</td><td class=\"n\">2</td></tr>"),
              std::string::npos);
    // ANNA's Addition grid spans her ranges (2-3 by 3-7): rows 2 and 3, columns 3 to 7.
    const std::size_t grid = page.find("<caption>Addition: first number down, second across</caption>");
    ASSERT_NE(grid, std::string::npos);
    EXPECT_NE(page.find("<th scope=\"col\">+</th><th scope=\"col\">3</th><th scope=\"col\">4</th><th scope=\"col\">5"
                        "</th><th scope=\"col\">6</th><th scope=\"col\">7</th></tr>",
                        grid),
              std::string::npos);
    EXPECT_NE(page.find("<tr><th scope=\"row\">3</th><td class=\"fl\""), std::string::npos);
    // Names only in Answers get a section of their own.
    EXPECT_NE(page.find("In Answers only"), std::string::npos);

    // Without an Answers file the page is as it always was.
    dir.Write("Progress2", kProgress);
    ASSERT_EQ(dir.Report("Progress2 -o plain.html --answers answers").status, 0);
    EXPECT_NE(dir.Read("plain.html").find("<h2>Facts</h2>"), std::string::npos);
    report_test::ScratchDir alone;
    alone.Write("Progress", kProgress);
    ASSERT_EQ(alone.Report("").status, 0);
    EXPECT_EQ(alone.Read("report.html").find("<h2>Facts</h2>"), std::string::npos);
}

TEST(NumboReport, AnswersOptions) {
    report_test::ScratchDir dir;
    dir.Write("Progress", kProgress);
    dir.Write("Answers", ClassAnswers() + "a line of another form\r\n");
    const auto r = dir.Report("--fluent-seconds 2 --facts-csv=f.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("1 line of 'Answers' could not be read"), std::string::npos) << r.err;
    EXPECT_NE(dir.Read("f.csv").find("\r\nANNA,1,2+6,2,2,0,0,3.0,no\r\n"), std::string::npos);

    const auto missing = dir.Report("--answers nowhere");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read 'nowhere'"), std::string::npos) << missing.err;
    EXPECT_EQ(dir.Report("--facts-csv Answers").status, 2);
    EXPECT_EQ(dir.Report("--facts-csv Progress").status, 2);
    EXPECT_EQ(dir.Report("--csv d.csv --facts-csv d.csv").status, 2);
    EXPECT_EQ(dir.Read("Answers").substr(0, 10), "2026-11-05");

    for (const char* bad : {"0", "-1", "abc", "601", "1.2.3", ""}) {
        const auto p = report::ParseArguments({"--fluent-seconds", bad});
        EXPECT_FALSE(p.error.empty()) << bad;
    }
    EXPECT_DOUBLE_EQ(report::ParseArguments({"--fluent-seconds=2.5"}).options.fluentSeconds, 2.5);
    EXPECT_EQ(report::ParseArguments({"--answers", "a", "--facts-csv", "f"}).options.factsCsv, "f");
}

// Facts of many pupils never take the page past its limit: those that do not
// fit are left out with a note, the CSV file keeps them all.
TEST(Facts, PageStaysWithinItsLimit) {
    std::string progress, answers;
    for (int p = 0; p < 60; ++p) {
        const std::string name = "PUPIL" + std::to_string(100 + p);
        progress += report_test::StartLine({name, "Addition", "0/9/0/9/100/0/5/2", "10:30:00", "2026/11/05"}) +
                    report_test::FinishLines(100, "10:40:00", 1, "10:00");
        for (int a = 0; a < 10; ++a) {
            for (int b = 0; b < 10; ++b) {
                answers += Line(name, 1, std::to_string(a) + "+" + std::to_string(b), a + b, "1", "wrong", 1000);
            }
        }
    }
    report::ReportLimits limits;
    // The drill lists keep 3 MB of the page; the facts have the rest.
    limits.pageBytes = 3'300'000;
    report::LogSource source(progress);
    const report::ReportData data = report::ReadReport(source, limits);
    const FactData facts = Count(answers);
    const std::string page = report::ReportHtml(data, "Progress", &facts);
    EXPECT_LE(page.size(), limits.pageBytes);
    EXPECT_NE(page.find("pupils are left out to keep this page small; the CSV file of the facts lists them"),
              std::string::npos);
    std::size_t grids = 0;
    for (std::size_t at = 0; (at = page.find("<caption>Addition", at)) != std::string::npos; ++at) ++grids;
    EXPECT_GT(grids, 10u);
    EXPECT_LT(grids, 60u);
    EXPECT_EQ(report::FactsCsv(facts).find("PUPIL159,1,9+9,1,0,1,0,,no\r\n") != std::string::npos, true);
}

}  // namespace
