// The facts of the class folder's "Answers" in the teacher's report: the
// page's grids, facts to practise and the class's most missed facts, and
// /facts.csv, a row for every pupil and fact; both for the teacher only, and
// both unharmed by whatever lies in the folder under the name Answers.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "tests/server/server_harness.h"

namespace {

using namespace servertest;

constexpr char kFactsHeader[] =
    "Pupil,Drill,Problem,Asked,Right first time,Missed,Timed out,Median seconds,Fluent\r\n";

std::string Drill(const std::string& name, const std::string& settings = "2/9/2/9/10/0/5/2") {
    return name + " : Multiplication [" + settings +
           "] at 9:05:07 on 1992/01/15\r\n"
           "   finished  10 problems at 9:07:30 with   1   repeats   ELAPSED TIME= 2:23\r\n\r\n";
}

std::string Answer(const std::string& name, const std::string& problem, const std::string& answer,
                   const std::string& typed, const std::string& verdict, int ms, int ask) {
    return "1992-01-15\t09:06:00\t" + name + "\t3\t" + problem + "\t" + answer + "\t" + typed + "\t" + verdict +
           "\t" + std::to_string(ms) + "\t" + std::to_string(ask) + "\r\n";
}

// ANNA knows 7x8 (fluent), 2x3 but slowly, and missed 6x7 once; BEN let the
// timer run out on 6x7; "=BAD" (a name like a formula) answered 2x2 once.
std::string KnownAnswers() {
    std::string a;
    for (int i = 0; i < 3; ++i) a += Answer("ANNA", "7x8", "56", "56", "right", 1200, 1);
    for (const int ms : {5000, 4000, 6000}) a += Answer("ANNA", "2x3", "6", "6", "right", ms, 1);
    a += Answer("ANNA", "6x7", "42", "45", "wrong", 2100, 1);
    a += Answer("ANNA", "6x7", "42", "42", "right", 2000, 2);
    a += Answer("BEN", "6x7", "42", "", "timeout", 9000, 1);
    a += Answer("BEN", "6x7", "42", "42", "right", 2500, 2);
    a += Answer("=BAD", "2x2", "4", "4", "right", 1000, 1);
    return a;
}

class ReportFacts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(site.server->Started()); }
    Site site;
};

TEST_F(ReportFacts, ThePageAndTheCsvFileGiveTheFactsOfAnswersToTheTeacherOnly) {
    site.room.WriteFile("Progress", Drill("ANNA") + Drill("BEN"));
    site.room.WriteFile("answers", KnownAnswers());  // found whatever its letter case
    auto client = site.Client();
    EXPECT_EQ(client.Get("/facts.csv")->status, 401);
    EXPECT_EQ(client.Get("/report")->status, 401);

    const std::string cookie = Login(site);
    const auto csv = client.Get("/facts.csv", WithCookie(cookie));
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->status, 200);
    EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv; charset=utf-8");
    EXPECT_EQ(csv->get_header_value("Content-Disposition"), "attachment; filename=\"numbo-facts.csv\"");
    EXPECT_EQ(csv->get_header_value("Cache-Control"), "no-store");
    EXPECT_EQ(csv->get_header_value("Transfer-Encoding"), "chunked");
    EXPECT_EQ(csv->body, std::string(kFactsHeader) + "'=BAD,3,2x2,1,1,0,0,1.0,no\r\n"
                                                     "ANNA,3,2x3,3,3,0,0,5.0,no\r\n"
                                                     "ANNA,3,6x7,1,0,1,0,,no\r\n"
                                                     "ANNA,3,7x8,3,3,0,0,1.2,yes\r\n"
                                                     "BEN,3,6x7,1,0,1,1,,no\r\n");

    const auto page = client.Get("/report", WithCookie(cookie));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    const std::string& html = page->body;
    const auto has = [&](const std::string& text) { return html.find(text) != std::string::npos; };
    EXPECT_TRUE(has("<a href=\"facts.csv\">")) << "the page does not link the facts' CSV file";
    // The class's most missed fact: 6x7, missed 2 of 2 asks, by 2 pupils.
    EXPECT_TRUE(has("<tr><td>6x7</td><td class=\"n\">2</td><td class=\"n\">2</td><td class=\"n\">2</td></tr>"));
    // ANNA's grid: 7x8 fluent, 2x3 slow, 6x7 missed, 9x9 not asked.
    EXPECT_TRUE(has("<td class=\"fl\" title=\"7x8: "));
    EXPECT_TRUE(has("<td class=\"sl\" title=\"2x3: "));
    EXPECT_TRUE(has("<td class=\"mi\" title=\"6x7: "));
    // Her facts to practise, the missed one first.
    const std::size_t anna = html.find("ANNA");
    const std::size_t missed = html.find("<li><b>6x7</b>", anna);
    const std::size_t slow = html.find("<li><b>2x3</b>", anna);
    ASSERT_NE(missed, std::string::npos);
    ASSERT_NE(slow, std::string::npos);
    EXPECT_LT(missed, slow);
    EXPECT_EQ(html.find("<script"), std::string::npos);
}

// Answers in the folder is anybody's: a link leading out of it, a pipe, a
// folder, bytes of no text, a file larger than any class writes. The report
// and the CSV file come, the page within its 10 MB, and nothing is read
// through a link or from a pipe.
TEST_F(ReportFacts, AHostileAnswersReadsAsEmptyOrIsCountedWithinTheBounds) {
    site.room.WriteFile("Progress", Drill("ANNA"));
    const fs::path outside = site.room.dir().parent_path() / "elsewhere-answers";
    { std::ofstream(outside, std::ios::binary) << Answer("SECRET", "7x8", "56", "56", "right", 1200, 1); }
    const fs::path answers = site.room.Path("Answers");
    constexpr int kPupils = 470;
    struct Case {
        const char* what;
        std::function<void()> make;
        bool empty;  // reads as no answers at all
    };
    const Case cases[] = {
        {"a link", [&] { fs::create_symlink(outside, answers); }, true},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(answers.c_str(), 0644), 0); }, true},
        {"a folder", [&] { fs::create_directory(answers); }, true},
        {"binary bytes",
         [&] {
             std::mt19937 random(25);
             std::string bytes(4 << 20, '\0');
             for (char& c : bytes) c = static_cast<char>(random());
             site.room.WriteFile("Answers", bytes);
         },
         false},
        // 60 drills of each of 470 pupils, 210 facts of each one's grid,
        // then some 300 MB of nothing (a sparse file): more than the page
        // has room for.
        {"huge",
         [&] {
             std::string log;
             for (int drill = 0; drill < 60; ++drill) {
                 for (int p = 0; p < kPupils; ++p) log += Drill("PUPIL " + std::to_string(p), "0/20/0/20/10/0/5/2");
             }
             site.room.WriteFile("Progress", log);
             {
                 std::ofstream out(answers, std::ios::binary);
                 for (int p = 0; p < kPupils; ++p) {
                     for (int first = 0; first < 21; ++first) {
                         for (int second = 0; second < 10; ++second) {
                             out << Answer("PUPIL " + std::to_string(p),
                                           std::to_string(first) + "x" + std::to_string(second),
                                           std::to_string(first * second), "0", "wrong", 4000, 1);
                         }
                     }
                 }
             }
             fs::resize_file(answers, 300u << 20);
         },
         false},
    };
    const std::string cookie = Login(site);
    auto client = site.Client();
    client.set_read_timeout(60, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(answers);
        c.make();
        const auto page = client.Get("/report", WithCookie(cookie));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_LE(page->body.size(), 10'000'000u);
        EXPECT_NE(page->body.find("</html>"), std::string::npos) << "the page was cut off";
        EXPECT_EQ(page->body.find("SECRET"), std::string::npos);
        if (c.empty) {
            EXPECT_NE(page->body.find("No answers recorded yet."), std::string::npos);
        }
        const auto csv = client.Get("/facts.csv", WithCookie(cookie));
        ASSERT_TRUE(csv);
        EXPECT_EQ(csv->status, 200);
        EXPECT_EQ(csv->body.find("SECRET"), std::string::npos);
        if (c.empty) {
            EXPECT_EQ(csv->body, kFactsHeader);
        }
        EXPECT_EQ(csv->body.rfind(kFactsHeader, 0), 0u);
        if (std::string(c.what) == "huge") {
            // Every fact is a row, though the page has room for only some.
            EXPECT_EQ(std::count(csv->body.begin(), csv->body.end(), '\n'), 1 + kPupils * 210);
            EXPECT_NE(page->body.find("PUPIL 0"), std::string::npos);
            EXPECT_GT(page->body.size(), 9'000'000u) << "the page is not full: a weak fixture";
        }
    }
    // The server is still there for others.
    EXPECT_EQ(client.Get("/api/hello")->status, 200);
}

}  // namespace
