// The hosts' timing: blink phases and when a picture is due (the window and
// the browser share it), and the schedule that keeps a run of waits on time.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/host/display_refresh.h"
#include "platform/host/wait_schedule.h"

namespace {

using namespace std::chrono_literals;
using pc::WaitSchedule;
using pc::monitor::BlinkPhase;
using pc::monitor::DisplayRefresh;
using Clock = std::chrono::steady_clock;
using Rhythm = DisplayRefresh::Rhythm;

const Clock::time_point kEpoch{std::chrono::hours(1)};

TEST(BlinkPhases, EachRhythmPassesThroughTheRunnersPhase) {
    // The runner's pictures show blinking characters and no cursor: both
    // rhythms must show that phase for a stretch, or no picture could match.
    const struct {
        Rhythm rhythm;
        int ms;
        bool characters, cursor;
    } cases[] = {
        {Rhythm::kVga, 0, true, true},       {Rhythm::kVga, 140, true, false},    {Rhythm::kVga, 270, false, true},
        {Rhythm::kVga, 400, false, false},   {Rhythm::kVga, 540, true, true},     {Rhythm::kInTurn, 0, true, false},
        {Rhythm::kInTurn, 140, true, false}, {Rhythm::kInTurn, 270, false, true}, {Rhythm::kInTurn, 400, false, true},
        {Rhythm::kInTurn, 540, true, false},
    };
    for (const auto& c : cases) {
        const DisplayRefresh refresh(kEpoch, c.rhythm);
        const BlinkPhase phase = refresh.PhaseAt(kEpoch + std::chrono::milliseconds(c.ms));
        EXPECT_EQ(phase.characters, c.characters) << static_cast<int>(c.rhythm) << " at " << c.ms;
        EXPECT_EQ(phase.cursor, c.cursor) << static_cast<int>(c.rhythm) << " at " << c.ms;
    }
}

TEST(BlinkPhases, AnIdleTextScreenWakesOnlyWhenAPhaseTurns) {
    for (const Rhythm rhythm : {Rhythm::kVga, Rhythm::kInTurn}) {
        DisplayRefresh refresh(kEpoch, rhythm);
        BlinkPhase phase;
        ASSERT_TRUE(refresh.Due(kEpoch, phase));  // the first picture
        refresh.Rendered(phase);
        refresh.Presented(kEpoch);
        const auto step = rhythm == Rhythm::kVga ? 133ms : 266ms;
        EXPECT_EQ(refresh.Next(kEpoch + 20ms, true), kEpoch + step);
        EXPECT_EQ(refresh.Next(kEpoch + 20ms, false), Clock::time_point::max()) << "graphics do not blink";
        EXPECT_FALSE(refresh.Due(kEpoch + 20ms, phase)) << "nothing changed";
        EXPECT_TRUE(refresh.Due(kEpoch + step, phase)) << "a phase turned";
    }
}

TEST(BlinkPhases, PicturesComeAtMostAFrameApart) {
    DisplayRefresh refresh(kEpoch);
    BlinkPhase phase;
    ASSERT_TRUE(refresh.Due(kEpoch, phase));
    refresh.Rendered(phase);
    refresh.Presented(kEpoch);
    refresh.ModelMayHaveChanged();
    EXPECT_FALSE(refresh.Due(kEpoch + 10ms, phase));
    EXPECT_EQ(refresh.Next(kEpoch + 10ms, true), kEpoch + DisplayRefresh::kFrameInterval);
    EXPECT_TRUE(refresh.Due(kEpoch + 17ms, phase));
}

TEST(WaitSchedule, ARunOfWaitsKeepsItsLengthWhateverTheWakeUps) {
    WaitSchedule schedule;
    // 440 waits of 2 ms; every wake-up comes 3 ms late, and drawing between
    // the waits takes 1 ms: the run still ends 880 ms after it began (plus
    // the last wake-up's lateness), as a timer bar must.
    Clock::time_point now = kEpoch;
    Clock::time_point deadline;
    for (int i = 0; i < 440; ++i) {
        deadline = schedule.Deadline(now, 2);
        if (now < deadline) now = deadline + 3ms;  // the late wake-up
        schedule.Ended(deadline);
        now += 1ms;  // drawing the next step
    }
    EXPECT_EQ(deadline, kEpoch + 880ms);
}

TEST(WaitSchedule, AWaitForAPersonOrALongPauseStartsAfresh) {
    WaitSchedule schedule;
    schedule.Ended(schedule.Deadline(kEpoch, 10));
    EXPECT_EQ(schedule.Deadline(kEpoch + 50ms, 10), kEpoch + 20ms) << "on schedule";
    EXPECT_EQ(schedule.Deadline(kEpoch + 200ms, 10), kEpoch + 210ms) << "too long after the last deadline";
    schedule.Break();
    EXPECT_EQ(schedule.Deadline(kEpoch + 15ms, 10), kEpoch + 25ms) << "after a key read";
}

}  // namespace
