/*
 * Tests the speaker's request log, the virtual clock with its date, and the random numbers. The
 * fixture's tests move time with pc::Delay and read the result from backend() or from pc::GetTime
 * and pc::GetDate; those that need a known start time call Boot with options first. The random
 * seed is state shared by all random calls, so the plain tests set it before they draw.
 */
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/speaker.h"
#include "tests/support/machine.h"

namespace {

using Machine = testsupport::MachineTest;

class SpeakerAndClock : public Machine {};

TEST_F(SpeakerAndClock, SoundLogHasEveryRequestAbove18Hz) {
    pc::Sound(440);
    pc::Delay(250);
    pc::Sound(18);  // leaves the speaker as it was, no request
    EXPECT_EQ(pc::CurrentTone(), 440);
    pc::Sound(19);
    pc::NoSound();
    pc::NoSound();  // every stop is a request
    // A zero or negative wait does not move the clock, so the next tone is still logged at 250.
    pc::Delay(0);
    pc::Delay(-5);
    pc::Sound(1000);
    EXPECT_EQ(pc::CurrentTone(), 1000);
    EXPECT_EQ(backend().SoundLog(),
              (std::vector<std::string>{"0 tone 440", "250 tone 19", "250 off", "250 off", "250 tone 1000"}));
    EXPECT_EQ(backend().ElapsedMs(), 250);
}

TEST_F(SpeakerAndClock, VirtualClockCarriesIntoTheDate) {
    pc::headless::Options options;
    options.startTime = {23, 59, 59, 50};
    options.startDate = {1992, 2, 28, 5};
    options.maxMs = 2LL * 24 * 3600 * 1000;
    Boot("", options);
    // The start is half a second before midnight: 50 hundredths plus 490 ms gives 99, and the next
    // 10 ms carry through to the date.
    pc::Delay(490);
    pc::TimeOfDay t = pc::GetTime();
    EXPECT_EQ(t.second, 59);
    EXPECT_EQ(t.hundredths, 99);
    EXPECT_EQ(pc::GetDate().day, 28);
    pc::Delay(10);
    t = pc::GetTime();
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
    const pc::Date d = pc::GetDate();
    EXPECT_EQ(d.year, 1992);  // a leap year
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 29);
    EXPECT_EQ(d.dayOfWeek, 6);
    pc::Delay(24 * 3600 * 1000);
    EXPECT_EQ(pc::GetDate().month, 3);
    EXPECT_EQ(pc::GetDate().day, 1);
}

TEST_F(SpeakerAndClock, RandomizeSeedsFromTimeOfDay) {
    pc::headless::Options options;
    options.startTime = {9, 30, 15, 42};
    Boot("", options);
    pc::Randomize();
    // Hundredths of a second since midnight: 9:30:15.42 gives 3421542.
    EXPECT_EQ(pc::RandSeed(), static_cast<std::uint32_t>(((9 * 60 + 30) * 60 + 15) * 100 + 42));
}

// A draw first steps the seed to seed * 134775813 + 1, modulo 2^32, then returns the new seed
// times the range, shifted right by 32. From 0 the seed goes to 1 and then to 134775814, so
// Random(100) gives 3.
TEST(Random, LinearCongruentialSequence) {
    pc::SetRandSeed(0);
    EXPECT_EQ(pc::Random(1000), 0);  // seed 1: 1 * 1000 >> 32
    EXPECT_EQ(pc::RandSeed(), 1u);
    EXPECT_EQ(pc::Random(100), static_cast<int>((134775814ull * 100) >> 32));
    pc::SetRandSeed(0xFFFFFFFFu);
    pc::Random(10);
    // The product is taken in 64 bits and cut to 32, so the step must wrap: the seed becomes
    // 4160191484.
    EXPECT_EQ(pc::RandSeed(), static_cast<std::uint32_t>(0xFFFFFFFFull * 134775813ull + 1));
    // An empty or negative range gives 0.
    EXPECT_EQ(pc::Random(0), 0);
    EXPECT_EQ(pc::Random(-3), 0);
}

TEST(Random, SameSeedSameNumbersAllInRange) {
    std::vector<int> first, second;
    std::set<int> seen;
    pc::SetRandSeed(123456);
    for (int i = 0; i < 2000; ++i) first.push_back(pc::Random(13));
    pc::SetRandSeed(123456);
    for (int i = 0; i < 2000; ++i) second.push_back(pc::Random(13));
    EXPECT_EQ(first, second);
    for (int v : first) {
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 13);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 13u);
}

}  // namespace
