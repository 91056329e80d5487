// POST api/answers against a running numbo-server: the lines appended to the
// class folder's Answers as Progress lines are, a bad line refusing the
// whole post, the Answers budget, the school's classes each with its own
// file; and, in this process, the lines handed to the class's listeners.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "server/answer_feed.h"
#include "server/class_directory.h"
#include "tests/server/in_process.h"
#include "tests/server/school_harness.h"
#include "tests/server/server_harness.h"

namespace {

using namespace servertest;

const std::string kWrong = "2026-11-05\t10:37:12\tANNA\t3\t7x8\t56\t54\twrong\t2350\t1\r\n";
const std::string kRight = "2026-11-05\t10:37:15\tANNA\t3\t7x8\t56\t56\tright\t1710\t2\r\n";
const std::string kTimeout = "2026-11-05\t10:37:21\t\x8ENNE\t4\t56/8\t7\t\ttimeout\t4400\t1\r\n";

// Some 3 KB of lines: within a budget of 4 KB, but not twice.
std::string ThreeKilobytes() {
    std::string lines;
    while (lines.size() < 3000) lines += kWrong;
    return lines;
}

TEST(AnswersRoute, LinesAreAppendedBesideProgressWithoutASession) {
    Site site;
    // Lines a desktop drill wrote already stay first.
    site.room.WriteFile("Answers", kTimeout);
    auto client = site.Client();
    const auto first = client.Post("/api/answers", kWrong, "text/plain");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 204);
    // On the disk when the answer comes.
    EXPECT_EQ(site.room.ReadFile("Answers"), kTimeout + kWrong);
    EXPECT_EQ(client.Post("/api/answers", kRight + kTimeout, "application/octet-stream")->status, 204);
    EXPECT_EQ(site.room.ReadFile("Answers"), kTimeout + kWrong + kRight + kTimeout);
    EXPECT_FALSE(site.room.Exists("Progress"));
    // Only posts: the file is not served.
    EXPECT_EQ(client.Get("/api/answers")->status, 405);
    EXPECT_EQ(client.Get("/api/file/Answers")->status, 404);
}

TEST(AnswersRoute, ABadLineRefusesTheWholePostAndLeavesTheFolderAsItWas) {
    Site site;
    auto client = site.Client();
    ASSERT_EQ(client.Post("/api/answers", kWrong, "text/plain")->status, 204);
    const auto before = FolderContents(site.room.dir());
    struct Case {
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"", 400},
        {kWrong.substr(0, kWrong.size() - 2), 400},  // no line end
        {kWrong + kRight.substr(0, 30), 400},        // half a line after a whole one
        {kRight + "2026-11-05\t10:37:12\tanna\t3\t7x8\t56\t54\twrong\t2350\t1\r\n",
         400},  // a name sign-on never makes
        {kRight + "2026-11-05\t10:37:12\tANNA\t1\t7x8\t56\t54\twrong\t2350\t1\r\n", 400},  // no such sign in drill 1
        {kRight + "2026-11-05\t10:37:12\tANNA\t3\t7x8\t56\t56\twrong\t2350\t1\r\n",
         400},                                                                     // a right answer called wrong
        {"ANNA : Addition [0/9/0/9/10/0/5/2] at 9:05:07 on 1992/01/15\r\n", 400},  // a Progress line
        {kWrong + "\r\n", 400},
        {std::string(5000, 'a'), 413},
    };
    for (const Case& c : cases) {
        const auto r = client.Post("/api/answers", c.body, "text/plain");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << c.body;
    }
    EXPECT_EQ(FolderContents(site.room.dir()), before);
}

// A link or a pipe put in place of Answers (the folder may be on a share
// pupils write to) is not written through; the posts it failed do not count
// against the client's budget, which is Answers's own, not Progress's.
TEST(AnswersRoute, ALinkOrAPipeIsNotWrittenThroughAndAFailedPostCostsNothing) {
    Site site({"--answer-budget", "4"});
    auto client = site.Client();
    const std::string lines = ThreeKilobytes();
    const auto outside = site.room.dir().parent_path() / "outside.txt";
    { std::ofstream(outside) << "secret\r\n"; }
    for (const bool link : {true, false}) {
        if (link) {
            std::filesystem::create_symlink(outside, site.room.Path("Answers"));
        } else {
            ASSERT_EQ(::mkfifo(site.room.Path("Answers").c_str(), 0644), 0);
        }
        // Twice 3 KB: the second would be over the budget, were the first counted.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(client.Post("/api/answers", lines, "text/plain")->status, 500) << link;
        std::filesystem::remove(site.room.Path("Answers"));
    }
    std::ifstream in(outside);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "secret\r\n");

    EXPECT_EQ(client.Post("/api/answers", lines, "text/plain")->status, 204);
    const auto over = client.Post("/api/answers", lines, "text/plain");
    ASSERT_TRUE(over);
    EXPECT_EQ(over->status, 429);
    EXPECT_GE(std::stoi(over->get_header_value("Retry-After")), 1);
    EXPECT_EQ(site.room.ReadFile("Answers"), lines);
    // Progress's budget is its own.
    EXPECT_EQ(client.Post("/api/progress", "ANNA : x\r\n", "text/plain")->status, 204);
}

TEST(AnswersRoute, EachClassOfASchoolAppendsToItsOwnFolder) {
    SchoolSite site;
    auto client = site.Client();
    EXPECT_EQ(client.Post("/4a/api/answers", kWrong, "text/plain")->status, 204);
    EXPECT_EQ(client.Post("/4b/api/answers", kRight, "text/plain")->status, 204);
    EXPECT_EQ(client.Post("/4a/api/answers", kTimeout, "text/plain")->status, 204);
    EXPECT_EQ(site.Read("4a", "Answers"), kWrong + kTimeout);
    EXPECT_EQ(site.Read("4b", "Answers"), kRight);
    // No class at the school's root, nor one that is not there.
    EXPECT_EQ(client.Post("/api/answers", kWrong, "text/plain")->status, 404);
    EXPECT_EQ(client.Post("/4c/api/answers", kWrong, "text/plain")->status, 404);
    EXPECT_FALSE(std::filesystem::exists(site.school / "Answers"));
}

// A client's Answers budget is counted in each class, and in all the
// classes together.
TEST(AnswersRoute, EachClassHasItsOwnBudgetWithinTheSchools) {
    SchoolSite site({"4a", "4b", "4c"}, {"--answer-budget", "4", "--school-answer-budget", "8"});
    auto client = site.Client();
    const std::string lines = ThreeKilobytes();
    EXPECT_EQ(client.Post("/4a/api/answers", lines, "text/plain")->status, 204);
    EXPECT_EQ(client.Post("/4a/api/answers", lines, "text/plain")->status, 429);  // 4a's share
    EXPECT_EQ(client.Post("/4b/api/answers", lines, "text/plain")->status, 204);  // 4b's own
    EXPECT_EQ(client.Post("/4c/api/answers", lines, "text/plain")->status, 429);  // the school's share
    EXPECT_EQ(site.Read("4a", "Answers"), lines);
    EXPECT_EQ(site.Read("4b", "Answers"), lines);
    EXPECT_FALSE(std::filesystem::exists(site.Class("4c") / "Answers"));
}

// The class's listeners hear the lines appended, each kind its own, once
// they are written, and before the page has its answer.
class AnswerFeed : public InProcessServer {
protected:
    void SetUp() override {
        InProcessServer::SetUp();
        server::StartWriting(app_->classes, pools_.appends.get_executor());
    }
    void TearDown() override {
        // The writers go only once their pool has finished: a writer's job
        // still runs for a moment after the page has had its answer.
        pools_.FinishFiles();
        server::StopWriting(app_->classes);
        InProcessServer::TearDown();
    }
    server::Classroom& room() { return *app_->classes.only; }
};

TEST_F(AnswerFeed, ListenersHearTheLinesWritten) {
    std::vector<std::string> answers, progress, second;
    const std::uint64_t id = server::AddAnswerListener(room(),
                                                       [&](std::string_view lines) { answers.emplace_back(lines); });
    server::AddProgressListener(room(), [&](std::string_view lines) { progress.emplace_back(lines); });

    EXPECT_EQ(Request("POST", "/api/answers", kWrong + kRight, "").get().status, 204);
    EXPECT_EQ(answers, std::vector<std::string>{kWrong + kRight});
    EXPECT_TRUE(progress.empty());
    const std::string start = "ANNA : Multiplication [0/9/0/9/10/0/5/2] at 10:37:00 on 2026/11/05\r\n";
    EXPECT_EQ(Request("POST", "/api/progress", start, "").get().status, 204);
    EXPECT_EQ(progress, std::vector<std::string>{start});

    // Nothing refused or unwritten is heard.
    EXPECT_EQ(Request("POST", "/api/answers", "ANNA\r\n", "").get().status, 400);
    std::filesystem::remove(room_.Path("Answers"));
    std::filesystem::create_symlink(room_.Path("numbo.hlp"), room_.Path("Answers"));
    EXPECT_EQ(Request("POST", "/api/answers", kTimeout, "").get().status, 500);
    std::filesystem::remove(room_.Path("Answers"));
    EXPECT_EQ(answers.size(), 1u);

    // A listener removed hears no more; one added hears from now on.
    server::RemoveLineListener(room(), id);
    server::AddAnswerListener(room(), [&](std::string_view lines) { second.emplace_back(lines); });
    EXPECT_EQ(Request("POST", "/api/answers", kTimeout, "").get().status, 204);
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(second, std::vector<std::string>{kTimeout});
    EXPECT_EQ(room_.ReadFile("Answers"), kTimeout);
}

}  // namespace
