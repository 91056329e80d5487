// The window's and the browser's loop for waits and key reads, on a fake
// clock: the fake host's waits move the clock (to the wake-up time, or to the
// next key), its pictures take the time they are told to.
#include "platform/host/paced_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"

namespace {

using namespace std::chrono_literals;
using pc::PacedHost;
using pc::monitor::DisplayRefresh;
using Clock = PacedHost::Clock;
using Moment = PacedHost::Moment;

const Clock::time_point kEpoch{std::chrono::hours(1)};

class FakeHost final : public PacedHost {
public:
    struct Wait {
        Clock::time_point until;
        Moment moment;
    };
    struct Key {
        Clock::time_point at;
        std::uint8_t byte;
    };

    explicit FakeHost(Rhythm rhythm = Rhythm::kVga) : PacedHost(kEpoch, rhythm) {}

    Clock::time_point now = kEpoch;
    Clock::duration showTakes{};  // how long putting a picture on show takes
    std::vector<Key> keys;        // keys still to come, in time order
    std::vector<Wait> waits;
    std::vector<Clock::time_point> shows;  // when each picture began
    int idles = 0;
    int polls = 0;

    void Tone(int) override {}
    pc::TimeOfDay Now() override { return {}; }
    pc::Date Today() override { return {}; }

private:
    Clock::time_point Time() override { return now; }

    void Pump(Moment) override {
        while (!keys.empty() && keys.front().at <= now) {
            pc::kbd::Push(keys.front().byte);
            keys.erase(keys.begin());
        }
    }

    // As an event wait does: a key that comes first ends it.
    void WaitUntil(Clock::time_point until, Moment moment) override {
        waits.push_back({until, moment});
        const Clock::time_point key = keys.empty() ? Clock::time_point::max() : keys.front().at;
        if (until == Clock::time_point::max() && key == Clock::time_point::max()) {
            throw std::logic_error("a wait without end and no key to come");
        }
        now = std::max(now, std::min(until, key));
    }

    bool Show(pc::monitor::BlinkPhase, bool) override {
        shows.push_back(now);
        now += showTakes;
        return true;
    }

    void Idle() override { ++idles; }
    void Polled() override { ++polls; }
};

class PacedLoop : public ::testing::Test {
protected:
    void Start(FakeHost::Rhythm rhythm = FakeHost::Rhythm::kVga) {
        host_ = std::make_unique<FakeHost>(rhythm);
        pc::Attach(host_.get());
    }
    void SetUp() override { Start(); }
    void TearDown() override { pc::Attach(nullptr); }
    FakeHost& host() { return *host_; }

private:
    std::unique_ptr<FakeHost> host_;
};

TEST_F(PacedLoop, ARunOfWaitsKeepsItsScheduleWhateverThePicturesCost) {
    // A timer bar: 440 steps of 10 ms, each drawing a line (1 ms) and
    // waiting; every picture takes 6 ms to put on show.
    host().showTakes = 6ms;
    const auto start = host().now;
    for (int step = 0; step < 440; ++step) {
        host().now += 1ms;
        pc::Delay(10);
    }
    const auto took = host().now - start;
    EXPECT_GE(took, 4400ms);
    // At most the first step's drawing and the last picture beyond that.
    EXPECT_LE(took, 4400ms + 1ms + host().showTakes) << "the run is stretched by its pictures";
    for (const auto& wait : host().waits) EXPECT_EQ(wait.moment, Moment::kDelay);
}

TEST_F(PacedLoop, PicturesComeAtMostOnceAFrameAndKeepComing) {
    // A program that changes the screen and waits 1 ms, for a second.
    host().showTakes = 2ms;
    for (int i = 0; i < 1000; ++i) pc::Delay(1);
    const auto& shows = host().shows;
    ASSERT_GE(shows.size(), 40u) << "the picture must follow a changing model";
    for (std::size_t i = 1; i < shows.size(); ++i) {
        EXPECT_GE(shows[i] - shows[i - 1], DisplayRefresh::kFrameInterval) << "picture " << i;
    }
}

TEST_F(PacedLoop, AKeyDuringAWaitIsKeptAndTheWaitGoesOn) {
    host().keys = {{kEpoch + 30ms, 'a'}};
    pc::Delay(100);
    EXPECT_GE(host().now, kEpoch + 100ms);
    EXPECT_EQ(pc::kbd::ReadKey(), 'a');
}

TEST_F(PacedLoop, AKeyReadSleepsFromBlinkStepToBlinkStepWhileABlinkShows) {
    // The power-on screen shows the cursor: the look wakes for each blink
    // step, and the key ends it when it comes.
    for (const auto rhythm : {FakeHost::Rhythm::kVga, FakeHost::Rhythm::kInTurn}) {
        Start(rhythm);
        const auto step = rhythm == FakeHost::Rhythm::kVga ? DisplayRefresh::kBlinkStep
                                                           : 2 * DisplayRefresh::kBlinkStep;
        host().showTakes = 3ms;
        host().keys = {{kEpoch + 1000ms, 'k'}};
        EXPECT_EQ(pc::kbd::ReadKey(), 'k');
        EXPECT_EQ(host().now, kEpoch + 1000ms) << "woken by the key";
        EXPECT_EQ(host().idles, 1);
        const auto& waits = host().waits;
        ASSERT_EQ(waits.size(), static_cast<std::size_t>(1000ms / step + 1));
        for (std::size_t i = 0; i < waits.size(); ++i) {
            EXPECT_EQ(waits[i].until, kEpoch + static_cast<int>(i + 1) * step) << "wait " << i;
            EXPECT_EQ(waits[i].moment, Moment::kLook);
        }
        EXPECT_GE(host().shows.size(), waits.size()) << "each blink step is shown";
    }
}

TEST_F(PacedLoop, AKeyReadSleepsUntilTheKeyWhenNothingBlinks) {
    ASSERT_GE(pc::gfx::RegisterDriver(), 0);
    pc::gfx::Init();
    host().keys = {{kEpoch + 5s, 'g'}};
    EXPECT_EQ(pc::kbd::ReadKey(), 'g');
    ASSERT_EQ(host().waits.size(), 1u);
    EXPECT_EQ(host().waits[0].until, Clock::time_point::max());
    EXPECT_EQ(host().now, kEpoch + 5s);
}

TEST_F(PacedLoop, AKeyAlreadyTypedIsReadWithoutAWait) {
    pc::kbd::Push('x');
    EXPECT_TRUE(pc::kbd::KeyPressed());
    EXPECT_EQ(host().polls, 1);
    EXPECT_EQ(pc::kbd::ReadKey(), 'x');
    EXPECT_TRUE(host().waits.empty());
    EXPECT_EQ(host().idles, 0) << "the program did not wait for a person";
}

}  // namespace
