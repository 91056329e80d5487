/*
 * Checks the square-wave generator by counting its periods, testing each sample's level and
 * comparing one long fill with the same stretch made in two.
 */
#include "platform/sdl/square_wave.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pc::sdl::FillSquareWave;
using pc::sdl::SquareWave;

int RisingEdges(const std::vector<std::int16_t>& samples) {
    int edges = 0;
    // A rise on the very first sample has no predecessor and goes uncounted, hence the tolerance
    // of 1 in the test.
    for (std::size_t i = 1; i < samples.size(); ++i) edges += samples[i - 1] < 0 && samples[i] > 0;
    return edges;
}

TEST(SquareWave, OneSecondHoldsTheRequestedNumberOfPeriodsAtTheGivenLevel) {
    for (const int hz : {19, 440, 1000, 3520}) {
        SquareWave wave;
        std::vector<std::int16_t> samples(48000);
        FillSquareWave(wave, hz, 48000, 3000, samples.data(), static_cast<int>(samples.size()));
        EXPECT_NEAR(RisingEdges(samples), hz, 1) << hz;
        for (const auto s : samples) ASSERT_TRUE(s == 3000 || s == -3000) << hz;
    }
}

TEST(SquareWave, SilenceAtZeroHz) {
    SquareWave wave;
    // Filled with 7 beforehand, so zeros prove that silence is really written.
    std::vector<std::int16_t> samples(256, 7);
    FillSquareWave(wave, 0, 48000, 3000, samples.data(), 256);
    for (const auto s : samples) ASSERT_EQ(s, 0);
}

TEST(SquareWave, BuffersJoinWithoutABreakInTheWave) {
    SquareWave whole;
    std::vector<std::int16_t> once(1000);
    FillSquareWave(whole, 523, 44100, 3000, once.data(), 1000);
    SquareWave pieces;
    std::vector<std::int16_t> split(1000);
    // The split at 333 falls inside a period of about 84.3 samples, so `pieces` must carry the
    // phase over.
    FillSquareWave(pieces, 523, 44100, 3000, split.data(), 333);
    FillSquareWave(pieces, 523, 44100, 3000, split.data() + 333, 667);
    EXPECT_EQ(once, split);
}

}  // namespace
