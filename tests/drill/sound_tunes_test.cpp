/*
 * Plays tunes on a simulated machine and checks what the speaker did and how much time passed.
 * Note lengths hold for tempo 10 and scale by 10 / tempo; the last argument of PlayTune shifts the
 * pitch by octaves. The tests cover the built-in table and small hand-made tunes at the edges of
 * tempo, shift and note count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "drill/tunes.h"
#include "engine_support.h"
#include "platform/speaker.h"

namespace {

using namespace enginetest;

class TuneTest : public ::testing::Test {
protected:
    void Fresh() {
        // The old machine must be gone before the new one is built; plain assignment would
        // construct the new one while the old still lives.
        machine.reset();
        machine = std::make_unique<Machine>();
    }
    void SetUp() override { Fresh(); }
    pc::headless::HeadlessBackend& backend() { return *machine->backend; }
    std::unique_ptr<Machine> machine;
};

// The speaker log of notes played back to back: each note starts its tone (or
// stops the speaker for a rest) and is stopped when its time is up.
std::vector<SoundEvent> NotesLog(const std::vector<std::pair<int, int>>& notes) {
    std::vector<SoundEvent> log;
    long long t = 0;
    for (auto [hz, ms] : notes) {
        // A rest has hz 0 and so gives two stops, one at its start and one at its end.
        log.push_back({t, hz});
        t += ms;
        log.push_back({t, 0});
    }
    return log;
}

// Shift -2 quarters the pitch: 1700 becomes 425. At tempo 8 a 130 ms note lasts 130 x 10 / 8 = 162
// ms, the fraction dropped.
TEST_F(TuneTest, FanfareAtBothTempos) {
    drill::PlayTune(drill::tuneTable[drill::kFanfareTune], 10, -2);
    EXPECT_EQ(SoundEvents(backend()),
              NotesLog({{425, 130}, {450, 100}, {475, 130}, {650, 150}, {0, 150}, {425, 150}, {650, 500}}));
    EXPECT_EQ(backend().ElapsedMs(), 1310);

    Fresh();
    drill::PlayTune(drill::tuneTable[drill::kFanfareTune], 8, 0);
    EXPECT_EQ(SoundEvents(backend()),
              NotesLog({{1700, 162}, {1800, 125}, {1900, 162}, {2600, 187}, {0, 187}, {1700, 187}, {2600, 625}}));
    EXPECT_EQ(pc::CurrentTone(), 0);
}

TEST_F(TuneTest, WrongAnswerTunesAsWritten) {
    const struct {
        int slot;
        int notes;
        long long ms;  // at tempo 10
        std::vector<int> tones;
    } cases[] = {
        {3, 11, 830, {60, 40, 20, 30, 30, 35, 40, 30, 40}},
        {4, 14, 470, {20, 30, 40, 50, 60, 70, 80, 100, 120, 140, 160, 190, 220, 250}},
        {5, 17, 1650, {300, 200, 100, 80, 60, 40, 30, 20, 20}},
        {6, 9, 1300, {520, 430, 550, 520, 420}},
        {7, 3, 700, {40, 25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        Fresh();
        EXPECT_EQ(drill::tuneTable[c.slot].noteCount, c.notes);
        drill::PlayTune(drill::tuneTable[c.slot], 10, 0);
        EXPECT_EQ(backend().ElapsedMs(), c.ms);
        // Tones leaves out the stops, so the list can be shorter than the note count: slot 3 has
        // 11 notes but 9 tones.
        EXPECT_EQ(Tones(backend()), c.tones);
        EXPECT_EQ(pc::CurrentTone(), 0);
    }
}

TEST_F(TuneTest, NoteTooLowToSoundIsSilent) {
    // 30 Hz four times lower is 7 Hz, 40 Hz is 10 Hz: the speaker stays off.
    static const drill::TuneNote low[] = {{30, 100}, {40, 50}, {80, 20}};
    drill::PlayTune(drill::Tune{3, low}, 10, -2);
    // A note that is too low still takes its time and logs its closing stop, but unlike a rest it
    // logs nothing at its start. 80 Hz becomes 20 Hz and sounds.
    EXPECT_EQ(SoundEvents(backend()), (std::vector<SoundEvent>{{100, 0}, {150, 0}, {150, 20}, {170, 0}}));
}

TEST_F(TuneTest, OctaveUpAndTempoEdges) {
    static const drill::TuneNote notes[] = {{440, 100}, {0, 30}, {300, 7}};
    drill::PlayTune(drill::Tune{3, notes}, 20, 1);
    // Tempo 20 halves the lengths, and 7 ms becomes 3.
    EXPECT_EQ(SoundEvents(backend()), NotesLog({{880, 50}, {0, 15}, {600, 3}}));

    // A tempo of 0 or less plays as tempo 10.
    for (std::int16_t tempo : {0, -4}) {
        Fresh();
        drill::PlayTune(drill::Tune{3, notes}, tempo, 0);
        EXPECT_EQ(SoundEvents(backend()), NotesLog({{440, 100}, {0, 30}, {300, 7}})) << tempo;
    }
    // Huge shifts neither divide by zero nor sound anything.
    Fresh();
    drill::PlayTune(drill::Tune{3, notes}, 10, -20);
    drill::PlayTune(drill::Tune{3, notes}, 10, 20);
    EXPECT_TRUE(Tones(backend()).empty());
    // Silenced notes keep their time: two plays of 100 + 30 + 7 ms make 274.
    EXPECT_EQ(backend().ElapsedMs(), 274);
}

TEST_F(TuneTest, EmptyTunePlaysNothing) {
    // The array holds a playable note, so the silence for counts 0 and -3 comes from the count
    // alone.
    static const drill::TuneNote one[] = {{440, 100}};
    drill::PlayTune(drill::Tune{0, one}, 10, 0);
    drill::PlayTune(drill::Tune{-3, one}, 10, 0);
    drill::PlayTune(drill::Tune{}, 10, 0);
    EXPECT_TRUE(backend().SoundLog().empty());
    EXPECT_EQ(backend().ElapsedMs(), 0);
}

TEST_F(TuneTest, SpareSlotsHoldLongerTunes) {
    for (int slot : {1, 8, 9, 10, 11, 12, 13, 14}) {
        SCOPED_TRACE(slot);
        Fresh();
        ASSERT_GT(drill::tuneTable[slot].noteCount, 7);
        drill::PlayTune(drill::tuneTable[slot], 10, 0);
        EXPECT_GT(backend().ElapsedMs(), 1000);
        EXPECT_EQ(pc::CurrentTone(), 0);
    }
}

}  // namespace
