#include <gtest/gtest.h>

#include "drill/problem_board.h"
#include "drill/problem_set.h"
#include "drill/program_state.h"
#include "engine_support.h"
#include "platform/graphics.h"

namespace {

using namespace enginetest;
using pc::gfx::PixelAt;

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine.OpenGraphics();
        for (int i = 0; i < 100; ++i) SetProblem(i, i % 10, '+', 3, i % 10 + 3);
    }
    Machine machine;
};

// The parts of card i drawn in fg on bg.
void ExpectCard(int i, int fg, int bg, const char* first, const char* second,
                const char* answer /* nullptr: hidden */) {
    SCOPED_TRACE(testing::Message() << "card " << i);
    const int x0 = 30 * (i % 10), y0 = 45 * (i / 10);
    // Outline corners and edges.
    EXPECT_EQ(PixelAt(x0 + 7, y0 + 5), fg);
    EXPECT_EQ(PixelAt(x0 + 33, y0 + 42), fg);
    EXPECT_EQ(PixelAt(x0 + 7, y0 + 25), fg);
    EXPECT_EQ(PixelAt(x0 + 33, y0 + 25), fg);
    // Filled inside, left of the text.
    EXPECT_EQ(PixelAt(x0 + 8, y0 + 6), bg);
    EXPECT_EQ(PixelAt(x0 + 9, y0 + 40), bg);
    EXPECT_EQ(PixelAt(x0 + 32, y0 + 41), bg);
    // The rule.
    EXPECT_TRUE(AllPixelsOf(x0 + 8, y0 + 30, x0 + 30, y0 + 30, fg));
    EXPECT_EQ(PixelAt(x0 + 31, y0 + 30), bg);
    EXPECT_TRUE(TextAt(x0 + 10, y0 + 10, first, fg));
    EXPECT_TRUE(TextAt(x0 + 10, y0 + 20, second, fg));
    if (answer) {
        EXPECT_TRUE(TextAt(x0 + 10, y0 + 32, answer, fg));
    } else {
        EXPECT_TRUE(AllPixelsOf(x0 + 8, y0 + 31, x0 + 32, y0 + 41, bg));
    }
}

TEST_F(BoardTest, CardLayoutAndColours) {
    SetProblem(23, 18, '-', 9, 9);
    drill::DrawCard(23, kBrown, kGreen, false);
    ExpectCard(23, kBrown, kGreen, "18", "-9", nullptr);
    // Nothing outside the box.
    EXPECT_EQ(PixelAt(90 + 6, 90 + 5), kRed);
    EXPECT_EQ(PixelAt(90 + 34, 90 + 42), kRed);
    EXPECT_EQ(PixelAt(90 + 33, 90 + 43), kRed);
    EXPECT_EQ(pc::gfx::GetColor(), kBrown);

    drill::DrawCard(23, kLightCyan, kMagenta, true);
    ExpectCard(23, kLightCyan, kMagenta, "18", "-9", " 9");
}

TEST_F(BoardTest, SmallNumbersStandRightAlignedAnswerZeroToo) {
    SetProblem(0, 7, 'x', 0, 0);
    drill::DrawCard(0, kBrown, kBlack, true);
    ExpectCard(0, kBrown, kBlack, " 7", "x0", " 0");
    // The blank first cell stays the box colour.
    EXPECT_TRUE(AllPixelsOf(10, 10, 17, 17, kBlack));
    EXPECT_TRUE(AllPixelsOf(10, 32, 17, 39, kBlack));
}

TEST_F(BoardTest, HundredCardsFillTenRowsAboveTheNameBar) {
    for (int i = 0; i < 100; ++i) drill::DrawCard(static_cast<std::int16_t>(i), kGreen, kBlack, false);
    ExpectCard(0, kGreen, kBlack, " 0", "+3", nullptr);
    ExpectCard(9, kGreen, kBlack, " 9", "+3", nullptr);
    ExpectCard(99, kGreen, kBlack, " 9", "+3", nullptr);
    EXPECT_EQ(PixelAt(300, 447), kGreen);
    EXPECT_TRUE(AllPixelsOf(0, 448, 639, 479, kRed));
    EXPECT_TRUE(AllPixelsOf(304, 0, 639, 479, kRed));
}

TEST_F(BoardTest, CardIndexOutsideTheSetDrawsNothing) {
    drill::DrawCard(100, kGreen, kBlack, true);
    drill::DrawCard(-1, kGreen, kBlack, true);
    EXPECT_TRUE(AllPixelsOf(0, 0, 639, 479, kRed));
}

TEST_F(BoardTest, LargeProblemAtScaleTwelve) {
    SetProblem(4, 12, '-', 5, 7);
    pc::gfx::SetColor(kLightCyan);
    drill::DrawCurrentProblem(4, kBrown, kGreen);
    EXPECT_EQ(pc::gfx::GetColor(), kLightCyan);  // drawing colour given back
    EXPECT_TRUE(TextAt(350, 50, "12", kBrown, 12));
    EXPECT_TRUE(TextAt(350, 150, "-5", kBrown, 12));
    // Rule 3 pixels thick from x 350 to 530.
    EXPECT_TRUE(AllPixelsOf(350, 249, 530, 251, kBrown));
    EXPECT_EQ(PixelAt(440, 248), kGreen);
    EXPECT_EQ(PixelAt(440, 252), kGreen);
    EXPECT_EQ(PixelAt(531, 250), kGreen);
    // The box and nothing beyond it.
    EXPECT_EQ(PixelAt(320, 30), kGreen);
    EXPECT_EQ(PixelAt(570, 400), kGreen);
    EXPECT_TRUE(AllPixelsOf(330, 280, 560, 390, kGreen));
    EXPECT_EQ(PixelAt(319, 30), kRed);
    EXPECT_EQ(PixelAt(571, 400), kRed);
    EXPECT_EQ(PixelAt(570, 401), kRed);
    // Scale 12 stays for the typed digits.
    EXPECT_EQ(pc::gfx::TextWidth("0"), 96);
}

TEST_F(BoardTest, LargeProblemWipesTypedDigits) {
    SetProblem(0, 3, '+', 4, 7);
    drill::DrawCurrentProblem(0, kBrown, kGreen);
    pc::gfx::SetColor(kBrown);
    pc::gfx::OutTextXY(445, 280, "8");
    drill::DrawCurrentProblem(0, kBrown, kGreen);
    EXPECT_TRUE(AllPixelsOf(330, 280, 560, 390, kGreen));
    EXPECT_TRUE(TextAt(350, 50, " 3", kBrown, 12));
    EXPECT_TRUE(TextAt(350, 150, "+4", kBrown, 12));
}

TEST_F(BoardTest, WideSecondOperandKeepsItsDigits) {
    SetProblem(5, 3, '+', 12, 15);
    drill::DrawCard(5, kGreen, kBlack, false);
    EXPECT_TRUE(TextAt(150 + 10, 20, "+12", kGreen, 1, false));
}

struct ClearCase {
    int total;
    int completed;
    int lastCompleted;  // cards 10..lastCompleted come back solved (-1: none)
    int firstLeft;      // cards firstLeft..lastLeft come back still to do
    int lastLeft;       // (lastLeft < firstLeft: none)
};

TEST_F(BoardTest, ClearHintRepairsCoveredCards) {
    const ClearCase cases[] = {
        {10, 3, -1, 0, -1},     // every card in row 0: none redrawn
        {30, 5, -1, 10, 29},    // nothing solved under the area yet
        {100, 75, 59, 0, -1},   // everything under the area solved
        {100, 30, 29, 30, 59},  // card 30 is drawn as still to do; the caller redraws it
        {45, 44, 43, 44, 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "total " << c.total << " completed " << c.completed);
        machine.OpenGraphics();
        // A board in one odd colour pair, then the hint area painted over.
        for (int i = 0; i < 100; ++i) drill::DrawCard(static_cast<std::int16_t>(i), kLightCyan, kMagenta, false);
        pc::gfx::SetFillColor(kBlue);
        pc::gfx::Bar(10, 50, 310, 250);
        drill::drillTotal = static_cast<std::int16_t>(c.total);
        drill::completedCount = static_cast<std::int16_t>(c.completed);
        drill::hintFlag = true;

        drill::ClearHint();

        EXPECT_FALSE(drill::hintFlag);
        // The free strip right of the board shows the screen background again.
        EXPECT_TRUE(AllPixelsOf(304, 50, 310, 250, kRed));
        EXPECT_EQ(PixelAt(311, 100), kRed);
        EXPECT_EQ(PixelAt(5, 100), kRed);
        for (int i = 10; i < 60; ++i) {
            const int x0 = 30 * (i % 10), y0 = 45 * (i / 10);
            if (i <= c.lastCompleted) {
                EXPECT_EQ(PixelAt(x0 + 7, y0 + 5), kBrown) << i;
                EXPECT_EQ(PixelAt(x0 + 8, y0 + 6), kBlack) << i;
                const int answer = i % 10 + 3;
                const std::string text = (answer < 10 ? " " : "") + std::to_string(answer);
                EXPECT_TRUE(TextAt(x0 + 10, y0 + 32, text, kBrown)) << i;
            } else if (i >= c.firstLeft && i <= c.lastLeft) {
                EXPECT_EQ(PixelAt(x0 + 7, y0 + 5), kGreen) << i;
                EXPECT_TRUE(AllPixelsOf(x0 + 8, y0 + 31, x0 + 32, y0 + 41, kBlack)) << i;
            } else if (i >= c.total && y0 + 5 >= 50) {
                // No card beyond the drill: that place shows the background.
                EXPECT_EQ(PixelAt(x0 + 12, y0 + 6), kRed) << i;
            }
        }
        // Cards outside the area keep what they had.
        EXPECT_EQ(PixelAt(7, 5), kLightCyan);
        EXPECT_EQ(PixelAt(7, 270 + 5), kLightCyan);
        EXPECT_EQ(PixelAt(8, 270 + 40), kMagenta);
    }
}

TEST_F(BoardTest, ClearHintLeavesCardsOfSmallDrillAlone) {
    for (int i = 0; i < 10; ++i) drill::DrawCard(static_cast<std::int16_t>(i), kGreen, kBlack, false);
    drill::drillTotal = 10;
    drill::completedCount = 0;
    pc::gfx::SetFillColor(kBlue);
    pc::gfx::Bar(10, 50, 310, 250);
    drill::ClearHint();
    EXPECT_TRUE(AllPixelsOf(10, 50, 310, 250, kRed));
    ExpectCard(5, kGreen, kBlack, " 5", "+3", nullptr);
}

}  // namespace
