// Answers lines as numbo-server takes them: each field's form and range, the
// fields against each other as the drill writes them, whole bodies; and the
// Answers budget of a class behind one address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/answer_lines.h"
#include "server/append_budget.h"
#include "server/options.h"

namespace {

using namespace server;

// DATE TIME NAME DRILL PROBLEM ANSWER TYPED VERDICT MS TRY, joined by TABs.
std::string Line(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "\t" : "") + fields[i];
    return line;
}

const std::vector<std::string> kGood = {"2026-11-05", "10:37:12", "ANNA",  "3",    "7x8",
                                        "56",         "54",       "wrong", "2350", "1"};

// kGood with field `at` replaced.
std::string With(std::size_t at, const std::string& value) {
    std::vector<std::string> fields = kGood;
    fields[at] = value;
    return Line(fields);
}

// The problem fields: DRILL PROBLEM ANSWER TYPED VERDICT.
std::string Asked(const std::string& drill, const std::string& problem, const std::string& answer,
                  const std::string& typed, const std::string& verdict) {
    return Line({"2026-11-05", "10:37:12", "ANNA", drill, problem, answer, typed, verdict, "2350", "1"});
}

TEST(AnswerLines, LinesTheDrillWritesAreTaken) {
    const std::string lines[] = {
        Line(kGood),
        Asked("1", "3+4", "7", "7", "right"),
        Asked("1", "3+4", "7", "6", "wrong"),
        Asked("4", "56/8", "7", "", "timeout"),
        Asked("3", "7x8", "56", "5", "timeout"),  // the tens digit right, then the timer ran out
        Asked("3", "7x8", "56", "4", "wrong"),    // a wrong tens digit, judged at once
        Asked("3", "7x8", "56", "56", "right"),
        Asked("5", "15-3", "12", "12", "right"),
        Asked("6", "81/9", "9", "9", "right"),
        Asked("7", "0+0", "0", "0", "right"),
        // A profile not written by the editor: negative operands, answers of
        // 100 and more (never typed right), the drill's 16-bit products.
        Asked("1", "-3+5", "2", "2", "right"),
        Asked("2", "7--3", "10", "10", "right"),
        Asked("3", "10x10", "100", "1", "wrong"),
        Asked("3", "300x300", "24464", "2", "wrong"),
        Asked("4", "0/0", "5", "", "timeout"),
        With(0, "2028-02-29"),
        With(0, "1980-01-01"),
        With(0, "2099-12-31"),
        With(1, "00:00:00"),
        With(1, "23:59:59"),
        With(2, "\x8ENNE MARIE"),  // code page 437's capital A with diaeresis, a blank inside
        With(2, std::string(30, 'Z')),
        With(2, std::string(29, 'Z') + " "),  // the first 30 of a longer name
        With(2, "O'BRIEN-2"),
        With(8, "0"),
        With(8, "999999999"),
        With(9, "2"),
        With(9, "999999"),
    };
    for (const std::string& line : lines) EXPECT_TRUE(IsAnswerLine(line)) << line;
}

TEST(AnswerLines, LinesNoDrillWritesAreRefused) {
    const std::string lines[] = {
        "",
        Line({"2026-11-05", "10:37:12", "ANNA", "3", "7x8", "56", "54", "wrong", "2350"}),
        Line(kGood) + "\t",
        Line(kGood) + "\t1",
        Line(kGood) + " ",
        // DATE
        With(0, "2026-13-05"),
        With(0, "2026-00-05"),
        With(0, "2026-11-00"),
        With(0, "2026-11-31"),
        With(0, "2026-02-29"),
        With(0, "2100-02-29"),
        With(0, "1979-12-31"),
        With(0, "2100-01-01"),
        With(0, "26-11-05"),
        With(0, "2026/11/05"),
        With(0, "2026-1-05"),
        With(0, "2026-11-5 "),
        // TIME
        With(1, "24:00:00"),
        With(1, "10:60:00"),
        With(1, "10:37:60"),
        With(1, "9:05:07"),
        With(1, "10-37-12"),
        // NAME
        With(2, ""),
        With(2, "anna"),
        With(2, "AnNA"),
        With(2, " ANNA"),
        With(2, "ANNA "),
        With(2, std::string(28, 'Z') + " "),
        With(2, std::string(31, 'Z')),
        With(2, "AN\x01NA"),
        With(2, "AN\x7FNA"),
        With(2, "AN\rNA"),
        With(2, "AN\nNA"),
        // DRILL and the signs it asks
        With(3, "0"),
        With(3, "8"),
        With(3, "03"),
        With(3, "+3"),
        With(3, ""),
        With(3, "3 "),
        Asked("1", "7x8", "56", "56", "right"),
        Asked("2", "3+4", "7", "7", "right"),
        Asked("5", "7x8", "56", "56", "right"),
        Asked("6", "3+4", "7", "7", "right"),
        // PROBLEM
        With(4, "7*8"),
        With(4, "7x"),
        With(4, "x8"),
        With(4, "07x8"),
        With(4, "7x08"),
        With(4, "7x8x1"),
        With(4, "-0x8"),
        With(4, "40000x1"),
        With(4, "7 x 8"),
        With(4, ""),
        // ANSWER against the problem
        With(5, "57"),
        With(5, "056"),
        With(5, "-0"),
        With(5, ""),
        Asked("2", "12-5", "8", "8", "right"),
        Asked("4", "56/8", "8", "8", "right"),
        // TYPED and VERDICT as the drill judges them
        With(6, "56"),  // the right answer, called wrong
        With(6, "5"),   // the tens digit right: a timeout, never wrong
        With(6, ""),    // nothing typed: a timeout
        With(6, "46"),  // no units digit after a wrong tens digit
        With(6, "540"),
        With(6, "5a"),
        With(6, " 4"),
        Asked("1", "3+4", "7", "7", "wrong"),
        Asked("1", "3+4", "7", "6", "right"),
        Asked("1", "3+4", "7", "77", "wrong"),
        Asked("1", "3+4", "7", "7", "timeout"),
        Asked("3", "7x8", "56", "", "wrong"),
        With(7, "Right"),
        With(7, "missed"),
        With(7, ""),
        // MS
        With(8, "-1"),
        With(8, "1000000000"),
        With(8, "01"),
        With(8, ""),
        With(8, "2.5"),
        With(8, "+5"),
        // TRY
        With(9, "0"),
        With(9, "1000000"),
        With(9, "01"),
        With(9, ""),
        With(9, "1\r"),
    };
    for (const std::string& line : lines) EXPECT_FALSE(IsAnswerLine(line)) << line;
}

TEST(AnswerLines, BodiesAreWholeLinesEveryOneOfThemRight) {
    const std::string good = Line(kGood) + "\r\n";
    struct Case {
        std::string body;
        BodyCheck expected;
    };
    const Case cases[] = {
        {good, BodyCheck::kOk},
        {good + Asked("1", "3+4", "7", "7", "right") + "\r\n", BodyCheck::kOk},
        {"", BodyCheck::kMalformed},
        {"\r\n", BodyCheck::kMalformed},
        {good + "\r\n", BodyCheck::kMalformed},
        {Line(kGood), BodyCheck::kMalformed},
        {Line(kGood) + "\n", BodyCheck::kMalformed},
        {Line(kGood) + "\r", BodyCheck::kMalformed},
        {good + Line(kGood) + "\n" + good, BodyCheck::kMalformed},
        {good + With(2, "anna") + "\r\n" + good, BodyCheck::kMalformed},  // one bad line refuses the whole
        {good + good.substr(0, 20), BodyCheck::kMalformed},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckAnswersBody(c.body), c.expected) << c.body;
    std::string full;
    while (full.size() + good.size() <= kMaxAnswersBody) full += good;
    EXPECT_EQ(CheckAnswersBody(full), BodyCheck::kOk);
    EXPECT_EQ(CheckAnswersBody(full + good), BodyCheck::kTooLarge);
}

// The client is the address: a class behind one school NAT address shares
// one budget. 30 pupils answering every 2 s for an hour, each line as long
// as a roster's name and the drill's slowest answers make it, one post a
// line, never hit the default budget; one client posting as fast as it can
// does, within the minute.
TEST(AnswerLines, AClassOfThirtyBehindOneAddressStaysWithinTheDefaultBudget) {
    const Options o = ParseOptions({"--dir", "c", "--web", "w"}).options;
    AppendBudget budget{o.answerBudgetKb * 1024, {}};
    AppendBudget school{o.schoolAnswerBudgetKb * 1024, {}};
    const std::string line =
        Line({"2026-11-05", "10:37:12", std::string(20, 'W'), "7", "81/9", "9", "8", "wrong", "132000", "12"}) +
        "\r\n";
    ASSERT_TRUE(IsAnswerLine(line.substr(0, line.size() - 2)));
    const Clock::time_point start{};
    for (int tenth = 0; tenth < 36000; ++tenth) {
        // Pupil p answers at p/15 s past every second second.
        const Clock::time_point now = start + std::chrono::milliseconds(100 * tenth);
        for (int pupil = 0; pupil < 30; ++pupil) {
            if (tenth % 20 != (pupil * 20 / 30)) continue;
            ASSERT_TRUE(TakeAppend(budget, "203.0.113.9", line.size(), now).fits) << tenth;
            ASSERT_TRUE(TakeAppend(school, "203.0.113.9", line.size(), now).fits) << tenth;
        }
    }
    // Twenty such classes behind the one address stay within the school's.
    EXPECT_GE(o.schoolAnswerBudgetKb, 20 * o.answerBudgetKb);

    AppendBudget flooded{o.answerBudgetKb * 1024, {}};
    int taken = 0;
    while (TakeAppend(flooded, "198.51.100.7", 4096, start).fits) ++taken;
    EXPECT_EQ(taken, static_cast<int>(o.answerBudgetKb / 4));
}

TEST(AnswerLines, TheBudgetsAreOptionsOfTheirOwn) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    const Case cases[] = {
        {{"--answer-budget", "0"}, true},         {{"--answer-budget", "4"}, true},
        {{"--answer-budget", "3"}, false},        {{"--answer-budget", "x"}, false},
        {{"--school-answer-budget", "0"}, true},  {{"--school-answer-budget", "100000"}, true},
        {{"--school-answer-budget", "2"}, false}, {{"--school-answer-budget", "-1"}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--dir", "c", "--web", "w"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(ParseOptions(args).error.empty(), c.ok) << c.args[0] << " " << c.args[1];
    }
    const Options o =
        ParseOptions({"--dir", "c", "--web", "w", "--answer-budget", "8", "--school-answer-budget", "16"}).options;
    EXPECT_EQ(o.answerBudgetKb, 8u);
    EXPECT_EQ(o.schoolAnswerBudgetKb, 16u);
    EXPECT_EQ(o.appendBudgetKb, 64u);  // Progress's own stays
}

}  // namespace
