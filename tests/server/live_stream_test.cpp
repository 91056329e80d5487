// GET api/live in this process: the stream a teacher's page gets, taken
// piece by piece as a connection takes it, so that each step shows: the
// class first, each answer's event as the class's feed of new lines brings
// it, a piece that waits for news
// made by whoever brings it (no thread waits), a page too slow cut off, the
// limits, and the end of the stream when the session ends.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "server/answer_feed.h"
#include "server/live_feed.h"
#include "tests/server/in_process.h"

namespace {

using servertest::InProcessServer;

std::string Answer(const std::string& name, const std::string& problem, const std::string& verdict) {
    return "2026-11-05\t10:37:12\t" + name + "\t3\t" + problem + "\t56\t56\t" + verdict + "\t2350\t1\r\n";
}

std::string Start(const std::string& name) {
    return name + " : Multiplication [0/9/0/9/20/0/5/2] at 10:37:00 on 2026/11/05\r\n";
}

// A page's stream, taken as a connection takes it: Post asks for the next
// piece; the piece comes when the stream makes it, on whatever thread.
struct Watching {
    std::shared_ptr<server::BodyStream> stream;
    std::atomic<bool> gone{false};
    std::string got;      // every piece taken
    bool ended = false;   // the stream said it is over
    bool cutOff = false;  // it threw: the answer is cut off
    int piecesAsked = 0;
    int piecesMade = 0;

    // Asks for the next piece, as the connection does once a piece went out.
    void Ask() {
        ++piecesAsked;
        stream->Post([this] {
            ++piecesMade;
            std::string piece;
            try {
                ended = !stream->Next(piece, gone);
            } catch (const std::exception&) {
                cutOff = true;
                return;
            }
            got += piece;
            if (!ended) Ask();  // the piece went out at once
        });
    }
    bool Waiting() const { return piecesAsked > piecesMade; }
};

class LiveStream : public InProcessServer {
protected:
    server::Classroom& Room() { return *app_->classes.only; }

    server::Response Get(std::optional<std::string> cookie = std::nullopt) {
        return Request("GET", "/api/live", {}, cookie).get();
    }
    std::unique_ptr<Watching> Watch(std::optional<std::string> cookie = std::nullopt) {
        server::Response r = Get(cookie);
        EXPECT_EQ(r.status, 200) << r.body;
        auto w = std::make_unique<Watching>();
        w->stream = r.stream;
        if (w->stream) w->Ask();
        return w;
    }
    void TearDown() override {
        server::DropLive(app_->classes);
        InProcessServer::TearDown();
    }
};

TEST_F(LiveStream, WithoutTheTeachersSessionIs401AndTheRightHeadersWithIt) {
    EXPECT_EQ(Get("").status, 401);
    EXPECT_EQ(Get("numbo_session=not-a-session").status, 401);
    server::Response r = Get();
    ASSERT_EQ(r.status, 200);
    ASSERT_NE(r.stream, nullptr);
    bool eventStream = false;
    for (const auto& [name, value] : r.headers) {
        if (name == "Content-Type") eventStream = value.rfind("text/event-stream", 0) == 0;
    }
    EXPECT_TRUE(eventStream);
    EXPECT_EQ(Request("HEAD", "/api/live").get().status, 405);
    EXPECT_EQ(Request("POST", "/api/live").get().status, 405);
}

TEST_F(LiveStream, GivesTheClassFirstThenEachAnswerAsItComesWithoutAThreadWaiting) {
    server::NoteProgress(Room(), Start("ANNA"));
    auto page = Watch();
    EXPECT_NE(page->got.find("retry: 2000\n"), std::string::npos);
    EXPECT_NE(page->got.find("event: class\ndata: {\"pupils\":[{\"id\":1,\"name\":\"ANNA\",\"drill\":3,\"done\":0,"
                             "\"total\":20"),
              std::string::npos)
        << page->got;
    // Nothing to send: the next piece waits, unmade.
    EXPECT_TRUE(page->Waiting());
    page->got.clear();

    server::NoteAnswers(Room(), Answer("ANNA", "7x8", "wrong"));
    EXPECT_NE(page->got.find("event: pupil\ndata: {\"id\":1,\"name\":\"ANNA\",\"drill\":3,\"done\":0,\"total\":20,"
                             "\"errors\":1,\"missed\":\"7x8\""),
              std::string::npos)
        << page->got;
    EXPECT_TRUE(page->Waiting());
    page->got.clear();

    // Lines that change nothing send nothing.
    server::NoteAnswers(Room(), "not an answer\r\n");
    EXPECT_EQ(page->got, "");
}

TEST_F(LiveStream, EveryPageOfTheClassGetsTheSameEvents) {
    auto first = Watch();
    auto second = Watch(NewSession());
    first->got.clear();
    second->got.clear();
    server::NoteProgress(Room(), Start("BEN"));
    server::NoteAnswers(Room(), Answer("BEN", "2x3", "right"));
    EXPECT_NE(first->got.find("\"done\":1"), std::string::npos);
    EXPECT_EQ(first->got, second->got);
}

TEST_F(LiveStream, APageThatTakesNothingIsCutOffNotBufferedWithoutBound) {
    server::Response r = Get();
    ASSERT_NE(r.stream, nullptr);
    // The page never asks for a piece: its events pile up to the bound.
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += Start("P" + std::to_string(i % server::live::kMaxPupils));
    for (int round = 0; round < 20; ++round) server::NoteProgress(Room(), lines);
    Watching late;
    late.stream = r.stream;
    late.Ask();
    EXPECT_TRUE(late.cutOff);
}

TEST_F(LiveStream, PagesOfOneSessionAndOfOneClassAreBounded) {
    std::vector<server::Response> open;
    for (std::size_t i = 0; i < server::kMaxLiveWatchersPerSession; ++i) open.push_back(Get());
    EXPECT_EQ(Get().status, 429);
    // Another session of the class may watch, up to the class's bound.
    std::vector<std::string> sessions;
    while (open.size() < server::kMaxLiveWatchersPerClass) {
        if (open.size() % server::kMaxLiveWatchersPerSession == 0) sessions.push_back(NewSession());
        open.push_back(Get(sessions.back()));
        ASSERT_EQ(open.back().status, 200);
    }
    EXPECT_EQ(Get(NewSession()).status, 429);
    // A page that went gives its place back.
    open.pop_back();
    EXPECT_EQ(Get(NewSession()).status, 200);
}

TEST_F(LiveStream, TheSessionsEndEndsItsStreamAndWatchingKeepsTheSessionInUse) {
    const std::string other = NewSession();
    auto ending = Watch(other);
    auto staying = Watch();
    ASSERT_TRUE(ending->Waiting());
    // A watching session is used: it does not lapse while its page is open.
    const auto id = *server::FindSession(Room().sessions, other.substr(other.find('=') + 1), server::Clock::now());
    for (auto& s : Room().sessions.live) s.lastUsed -= server::kSessionIdle;
    server::TickLive(app_->classes);
    server::TickClassroom(Room());
    EXPECT_TRUE(server::SessionLive(Room().sessions, id));

    EXPECT_EQ(Request("POST", "/api/logout", {}, other).get().status, 204);
    server::TickLive(app_->classes);
    EXPECT_TRUE(ending->ended);
    EXPECT_FALSE(staying->ended);
    server::EndLive(app_->classes);
    EXPECT_TRUE(staying->ended);
}

TEST_F(LiveStream, AQuietStreamGetsAHeartBeat) {
    auto page = Watch();
    page->got.clear();
    const auto now = server::Clock::now();
    Room().live.Tick(now + server::kLiveHeartbeat, [](std::uint64_t) { return true; });
    EXPECT_EQ(page->got, ":\n\n");
    page->got.clear();
    Room().live.Tick(now + server::kLiveHeartbeat + std::chrono::seconds(1), [](std::uint64_t) { return true; });
    EXPECT_EQ(page->got, "");
}

TEST_F(LiveStream, APageWhoseClientWentIsLetGoAtTheNextTick) {
    auto page = Watch();
    ASSERT_EQ(Room().live.Watchers(), 1u);
    page->gone = true;
    server::TickLive(app_->classes);
    EXPECT_TRUE(page->ended);
}

}  // namespace
