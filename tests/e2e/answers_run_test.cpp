// A whole drill in numbo-headless leaves its Answers beside Progress: one
// line per verdict, in the classroom folder, appended by later runs.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/classroom.h"
#include "tests/support/records.h"

namespace {

using testsupport::Classroom;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

TEST(DrillAnswers, EveryVerdictOfARunIsInAnswers) {
    Classroom room;
    auto anna = testsupport::Pupil("ANNA");
    anna.profile[0] = {0, 9, 0, 9, 3, 1, 5, 0};  // sorted: 0+0, 1+0, 2+0; silent
    room.WriteFile("numbo.cfg", testsupport::RosterBytes({anna}));
    // Menu 1, then: 1 at once (wrong), 1 after 2.5 s (wrong again), 0 (right);
    // the timer runs out on 1+0, whose retry is right 1.6 s later; 2 for 2+0.
    const std::string keys =
        "type anna\nkey Enter\ntype 1\ntype 1\nwait 2500\ntype 1\ntype 0\nwait 6000\ntype 1\ntype 2\n"
        "key Esc\n";
    ASSERT_EQ(room.Run("drill", keys), 0) << room.Stderr();
    ASSERT_EQ(room.Run("drill", keys), 0) << room.Stderr();  // a second run appends

    const auto lines = Lines(room.ReadFile("Answers"));
    const std::vector<std::string> drill = {
        "ANNA\t1\t0+0\t0\t1\twrong\t0\t1",    "ANNA\t1\t0+0\t0\t1\twrong\t2500\t2",
        "ANNA\t1\t0+0\t0\t0\tright\t0\t3",    "ANNA\t1\t1+0\t1\t\ttimeout\t4400\t1",
        "ANNA\t1\t1+0\t1\t1\tright\t1600\t2", "ANNA\t1\t2+0\t2\t2\tright\t0\t1",
    };
    ASSERT_EQ(lines.size(), 2 * drill.size());
    const std::regex when(R"(1992-01-15\t09:00:\d\d\t)");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_TRUE(std::regex_search(lines[i], when, std::regex_constants::match_continuous));
        EXPECT_EQ(lines[i].substr(20), drill[i % drill.size()]);
    }
}

}  // namespace
