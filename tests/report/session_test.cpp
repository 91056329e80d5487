// A teacher's whole path: pupils drill in numbo-headless, the drill program
// writes "Progress", and numbo-report makes the report and CSV from it.
#include <gtest/gtest.h>

#include <regex>

#include "html_cells.h"
#include "profile/drill_colours.h"
#include "profile/student_record.h"
#include "scratch_dir.h"

namespace {

using report_test::Quote;
using report_test::RowCells;
using report_test::ScratchDir;

// A pupil whose Addition drill asks 0+0, 1+0, ... 9+0 in order.
std::string SortedAdditionPupil(const std::string& name) {
    profile::StudentRecord r{name, profile::DefaultProfile(), profile::kDrillDefaultColours};
    r.profile[0] = {0, 9, 0, 9, 10, 1, 5, 2};
    const auto bytes = profile::EncodeRecord(r);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

struct Session {
    const char* start;
    const char* keys;
    const char* maxMs;
    int exitCode;
};

// The elapsed seconds a finish line states, read without numbo-report's parser.
std::vector<long> StatedElapsedSeconds(const std::string& log) {
    std::vector<long> seconds;
    const std::regex finish(R"(ELAPSED TIME= (?:(\d+) sec|(\d+):(\d\d)|(\d+):(\d\d):(\d\d))\r\n)");
    for (std::sregex_iterator m(log.begin(), log.end(), finish), end; m != end; ++m) {
        const auto& g = *m;
        if (g[1].matched) seconds.push_back(std::stol(g[1]));
        else if (g[2].matched) seconds.push_back(std::stol(g[2]) * 60 + std::stol(g[3]));
        else seconds.push_back(std::stol(g[4]) * 3600 + std::stol(g[5]) * 60 + std::stol(g[6]));
    }
    return seconds;
}

std::vector<std::vector<std::string>> CsvRows(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::size_t pos = 0;
    for (std::size_t end; (end = csv.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
        std::vector<std::string> fields;
        std::stringstream line(csv.substr(pos, end - pos));
        for (std::string field; std::getline(line, field, ',');) fields.push_back(field);
        if (csv[end - 1] == ',') fields.push_back("");
        rows.push_back(fields);
    }
    EXPECT_EQ(pos, csv.size()) << "every row ends in CR LF";
    return rows;
}

TEST(Session, ReportOfScriptedDrills) {
    ScratchDir room;
    room.Write("numbo.hlp", [] {
        std::ifstream in(std::string(NUMBO_SOURCE_DIR) + "/data/numbo.hlp", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }());
    room.Write("numbo.cfg", SortedAdditionPupil("ANNA") + SortedAdditionPupil("BEN"));

    const Session sessions[] = {
        // ANNA: Addition with one wrong answer (5 for 1+0), then All Mixed Up left at once.
        {"1992-01-15 09:00:00",
         "type anna\nkey Enter\ntype 1\ntype 0\ntype 5\ntype 1\ntype 2\ntype 3\ntype 4\ntype 5\ntype 6\n"
         "type 7\ntype 8\ntype 9\ntype 7\nkey Esc\nkey Esc\n",
         "600000", 0},
        // BEN: a drill across midnight, each answer a second and a half late.
        {"1992-01-15 23:59:50",
         "type ben\nkey Enter\ntype 1\nwait 1500\ntype 0\nwait 1500\ntype 1\nwait 1500\ntype 2\nwait 1500\n"
         "type 3\nwait 1500\ntype 4\nwait 1500\ntype 5\nwait 1500\ntype 6\nwait 1500\ntype 7\nwait 1500\n"
         "type 8\nwait 1500\ntype 9\nkey Esc\n",
         "600000", 0},
        // CLARA, not in numbo.cfg: the program is stopped in the middle of her
        // drill, when the virtual time runs out.
        {"1992-01-16 10:00:00", "type clara\nkey Enter\nkey Enter\ntype 2\n", "30000", 91},
    };
    for (const Session& s : sessions) {
        room.Write("keys.txt", s.keys);
        const auto r = room.Run(Quote(NUMBO_HEADLESS) + " drill --dir . --keys keys.txt --max-ms " + s.maxMs +
                                " --start " + Quote(s.start));
        ASSERT_EQ(r.status, s.exitCode) << s.keys << r.err;
    }
    const std::string log = room.Read("Progress");

    const auto r = room.Report("--csv drills.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;

    const auto rows = CsvRows(room.Read("drills.csv"));
    ASSERT_EQ(rows.size(), 5u) << log;
    const auto stated = StatedElapsedSeconds(log);
    ASSERT_EQ(stated.size(), 3u) << log;
    using Row = std::vector<std::string>;
    // Pupil, drill, settings, start (checked below), finish, problems, errors, seconds, finished.
    EXPECT_EQ(rows[1][0], "ANNA");
    EXPECT_EQ(rows[1][1], "Addition");
    EXPECT_EQ(rows[1][2], "0/9/0/9/10/1/5/2");
    EXPECT_EQ(Row(rows[1].begin() + 5, rows[1].end()), (Row{"10", "1", std::to_string(stated[0]), "yes"}));
    EXPECT_EQ(Row(rows[2].begin(), rows[2].begin() + 3), (Row{"ANNA", "All Mixed Up", ""}));
    EXPECT_EQ(Row(rows[2].begin() + 5, rows[2].end()), (Row{"0", "0", std::to_string(stated[1]), "yes"}));
    EXPECT_EQ(rows[3][0], "BEN");
    EXPECT_EQ(rows[3][5], "10");
    EXPECT_EQ(rows[3][7], std::to_string(stated[2]));
    EXPECT_EQ(rows[3][3].substr(0, 10), "1992-01-15") << log;
    EXPECT_EQ(rows[3][4].substr(0, 10), "1992-01-16") << log;
    EXPECT_EQ(Row(rows[4].begin(), rows[4].begin() + 3), (Row{"CLARA", "Subtraction", "0/9/0/9/100/0/5/2"}));
    EXPECT_EQ(rows[4][3], "1992-01-16 10:00:05");
    EXPECT_EQ(Row(rows[4].begin() + 4, rows[4].end()), (Row{"", "", "", "", "no"}));

    // The start times in the CSV are the log's, as written.
    const std::regex start(R"((\d+):(\d\d):(\d\d) on (\d{4})/(\d\d)/(\d\d)\r\n)");
    std::sregex_iterator m(log.begin(), log.end(), start);
    for (int i = 1; i <= 4; ++i, ++m) {
        char iso[32];
        std::snprintf(iso, sizeof iso, "%s-%s-%s %02d:%s:%s", (*m)[4].str().c_str(), (*m)[5].str().c_str(),
                      (*m)[6].str().c_str(), std::stoi((*m)[1]), (*m)[2].str().c_str(), (*m)[3].str().c_str());
        EXPECT_EQ(rows[i][3], iso);
    }

    // The report's class overview: ANNA answered 11 times for 10 problems.
    const std::string html = room.Read("report.html");
    const auto anna = RowCells(html, ">ANNA</a></td><td class=\"n\">");
    ASSERT_EQ(anna.size(), 8u);
    EXPECT_EQ(anna[1], "2");
    EXPECT_EQ(anna[2], "10");
    EXPECT_EQ(anna[3], "1");
    EXPECT_EQ(anna[4], "91 %");
    EXPECT_EQ(anna[6], "1992-01-15");
    const auto clara = RowCells(html, ">CLARA</a></td><td class=\"n\">");
    ASSERT_EQ(clara.size(), 8u);
    EXPECT_EQ(clara[1], "1 (1 unfinished)");
    EXPECT_EQ(clara[2], "0");
    EXPECT_NE(html.find("next day"), std::string::npos);
}

}  // namespace
