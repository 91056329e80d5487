#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drill/hint_pictures.h"
#include "drill/problem_set.h"
#include "drill/program_state.h"
#include "engine_support.h"
#include "platform/graphics.h"

namespace {

using namespace enginetest;
using pc::gfx::PixelAt;

// Picture coordinates are relative to the hint area's corner (10,50).
int Px(int x, int y) { return PixelAt(x + 10, y + 50); }

struct Label {
    int x, y;  // picture coordinates of the top-left corner
    const char* text;
};

struct Dot {
    int x, y;  // picture coordinates of the centre
};

class HintTest : public ::testing::Test {
protected:
    void SetUp() override { machine.OpenGraphics(); }

    // Draws the hint for one problem, standing as problem 3, in the drill's
    // drawing colour (element 5 foreground).
    void Draw(int first, char sign, int second) {
        SetProblem(3, first, sign, second, 0);
        drill::completedCount = 3;
        drill::hintFlag = false;
        pc::gfx::SetColor(kBrown);
        drill::DrawHint();
    }

    // Strict unless neighbouring labels share a pixel column.
    void ExpectLabels(const std::vector<Label>& labels, int colour, bool strict = true) {
        for (const auto& l : labels) {
            EXPECT_TRUE(TextAt(l.x + 10, l.y + 50, l.text, colour, 1, strict)) << "label " << l.text;
        }
    }

    // A filled dot: its inside left of the label is the fill colour.
    void ExpectFilledDots(const std::vector<Dot>& dots, int dx) {
        for (const auto& d : dots) {
            EXPECT_EQ(Px(d.x - dx, d.y), kLightCyan) << "dot at " << d.x << "," << d.y;
        }
    }

    void ExpectNoDots(const std::vector<Dot>& places) {
        for (const auto& d : places) {
            EXPECT_EQ(Px(d.x, d.y), kMagenta) << "no dot at " << d.x << "," << d.y;
        }
    }

    // Nothing outside the hint area has been touched.
    void ExpectOutsideUntouched() {
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (x >= 10 && x <= 310 && y >= 50 && y <= 250) continue;
                if (PixelAt(x, y) != kRed) {
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") drawn";
                    return;
                }
            }
        }
    }

    Machine machine;
};

TEST_F(HintTest, FrameFillFlagAndDrawingColour) {
    Draw(3, '+', 4);
    // Frame (1,1)-(300,200) in the drawing colour found on entry.
    EXPECT_EQ(Px(1, 1), kBrown);
    EXPECT_EQ(Px(300, 200), kBrown);
    EXPECT_EQ(Px(1, 120), kBrown);
    EXPECT_EQ(Px(300, 120), kBrown);
    EXPECT_EQ(Px(150, 1), kBrown);
    EXPECT_EQ(Px(150, 200), kBrown);
    EXPECT_EQ(Px(2, 2), kMagenta);
    EXPECT_EQ(Px(299, 199), kMagenta);
    // Row 0 and column 0 of the area are not part of the picture.
    EXPECT_EQ(Px(0, 0), kRed);
    EXPECT_EQ(Px(0, 100), kRed);
    ExpectOutsideUntouched();
    EXPECT_TRUE(drill::hintFlag);
    EXPECT_EQ(pc::gfx::GetColor(), kBrown);
}

TEST_F(HintTest, AdditionThreePlusFour) {
    Draw(3, '+', 4);
    ExpectFilledDots({{225, 50}, {250, 50}, {275, 50}, {200, 150}, {225, 150}, {250, 150}, {275, 150}}, 9);
    ExpectNoDots({{200, 50}, {175, 150}});
    // Labels in the dots' outline colour, element 8 background.
    ExpectLabels({{214, 47, " 1"}, {264, 47, " 3"}, {189, 147, " 4"}, {264, 147, " 7"}}, kMagenta);
    // Outline of the dot in the same colour, radius 10.
    EXPECT_EQ(Px(275 - 10, 50), kMagenta);
    EXPECT_EQ(Px(275 - 9, 50), kLightCyan);
}

TEST_F(HintTest, AdditionNinePlusNineUsesWideLabels) {
    Draw(9, '+', 9);
    ExpectLabels({{64, 47, " 1"}, {264, 47, " 9"}, {68, 147, "10"}, {268, 147, "18"}, {243, 147, "17"}}, kMagenta);
    ExpectFilledDots({{75, 50}, {75, 150}}, 9);
}

TEST_F(HintTest, AdditionWithZeroFirstOperand) {
    Draw(0, '+', 5);
    EXPECT_TRUE(NoPixelOf(12, 52, 309, 150, kLightCyan));
    ExpectLabels({{164, 147, " 1"}, {264, 147, " 5"}}, kMagenta);
}

TEST_F(HintTest, SubtractionSevenMinusSevenIsAllHollow) {
    Draw(7, '-', 7);
    for (int i = 1; i <= 7; ++i) {
        const int x = 300 - 15 * i;
        SCOPED_TRACE(i);
        EXPECT_EQ(Px(x, 50), kMagenta);        // hollow
        EXPECT_EQ(Px(x + 5, 50), kLightCyan);  // outline
        EXPECT_EQ(Px(x, 150), kLightCyan);     // filled dot below
        EXPECT_EQ(Px(x - 4, 150), kLightCyan);
        EXPECT_TRUE(AllPixelsOf(x + 10, 60 + 50, x + 10, 140 + 50, kLightCyan));  // arrow
        EXPECT_EQ(Px(x - 4, 136), kLightCyan);                                    // head strokes
        EXPECT_EQ(Px(x + 4, 136), kLightCyan);
        EXPECT_EQ(Px(x - 1, 100), kMagenta);
    }
    // Labels 1..7 from the left, odd columns 5 pixels higher.
    ExpectLabels({{283, 30, "7"}, {268, 35, "6"}, {193, 30, "1"}, {283, 165, "7"}, {268, 160, "6"}, {193, 165, "1"}},
                 kLightCyan);
    ExpectNoDots({{180, 50}, {180, 150}});
}

TEST_F(HintTest, SubtractionTwelveMinusThree) {
    Draw(12, '-', 3);
    // Filled dots stay at columns 4..12, hollow ones at 1..3.
    EXPECT_EQ(Px(240, 50), kLightCyan);
    EXPECT_EQ(Px(120, 50), kLightCyan);
    EXPECT_EQ(Px(255, 50), kMagenta);
    EXPECT_EQ(Px(285, 150), kLightCyan);
    EXPECT_EQ(Px(240, 150), kMagenta);
    ExpectLabels({{278, 30, "12"},
                  {263, 35, "11"},
                  {248, 30, "10"},
                  {238, 35, "9"},
                  {118, 35, "1"},
                  {283, 165, "3"},
                  {268, 160, "2"},
                  {253, 165, "1"}},
                 kLightCyan, false);
    // The two-digit labels start 5 pixels further left: nothing at the
    // single-digit place of "12".
    EXPECT_TRUE(NoPixelOf(304, 80, 309, 87, kLightCyan));
    ExpectNoDots({{105, 50}});
}

TEST_F(HintTest, MultiplicationFourTimesThree) {
    Draw(4, 'x', 3);
    ExpectFilledDots({{200, 20}, {275, 20}, {200, 60}, {275, 60}}, 9);
    // Ellipses: horizontal radius 10, vertical radius 8.
    EXPECT_EQ(Px(275, 20 + 10), kMagenta);
    ExpectNoDots({{175, 20}, {275, 80}});
    ExpectLabels({{189, 17, " 1"}, {264, 17, " 4"}, {189, 37, " 5"}, {189, 57, " 9"}, {268, 57, "12"}}, kMagenta);
}

TEST_F(HintTest, EmptyPictureForZeroFactor) {
    for (auto [a, b] : {std::pair{0, 6}, std::pair{6, 0}}) {
        machine.OpenGraphics();
        Draw(a, 'x', b);
        EXPECT_TRUE(NoPixelOf(11, 51, 310, 250, kLightCyan)) << a << " x " << b;
        EXPECT_EQ(Px(1, 100), kBrown);
    }
}

TEST_F(HintTest, DivisionFiftySixByEight) {
    Draw(56, '/', 8);
    ExpectLabels({{114, 17, " 1"}, {264, 17, " 7"}, {118, 157, "50"}, {268, 157, "56"}, {268, 37, "14"}}, kMagenta);
    ExpectFilledDots({{125, 20}, {275, 160}}, 9);
    ExpectNoDots({{100, 20}, {275, 180}});
}

TEST_F(HintTest, PicturesBeyondTheEditorsRangesStayInsideTheArea) {
    const struct {
        int a;
        char sign;
        int b;
    } cases[] = {{99, '+', 99}, {30000, 'x', 30000}, {99, '-', 40}, {-5, '-', 3}, {81, '/', 0}, {32767, '/', 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << c.sign << c.b);
        machine.OpenGraphics();
        Draw(c.a, c.sign, c.b);
        ExpectOutsideUntouched();
        EXPECT_TRUE(drill::hintFlag);
        // The viewport is the whole screen again.
        pc::gfx::PutPixel(0, 0, kBlue);
        EXPECT_EQ(PixelAt(0, 0), kBlue);
    }
}

}  // namespace
