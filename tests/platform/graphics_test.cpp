/*
 * Draws with pc::gfx and checks the result by reading single pixels back or counting those of one
 * colour in a box. The fixture opens graphics before each test, giving a 640 x 480 screen of
 * colour 0. Colours, line thickness, text scale, viewport and the last result are state kept
 * between calls, so the order of the setters matters. Drawing coordinates count from the
 * viewport's corner, while PixelAt takes screen coordinates.
 */
#include "platform/graphics.h"

#include "platform/fonts.h"
#include "platform/text_screen.h"
#include "tests/support/machine.h"

namespace {

using namespace pc::gfx;
using Machine = testsupport::MachineTest;

class Graphics : public Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        // The driver must be registered before Init, and the result is checked so that a test does
        // not draw on a screen that failed to open.
        ASSERT_GE(RegisterDriver(), 0);
        Init();
        ASSERT_EQ(Result(), grOk);
    }
    // Pixels of colour `c` inside the box, corners inclusive.
    static int Count(int x1, int y1, int x2, int y2, int c) {
        int n = 0;
        // The corners must be given in ascending order; swapped ones make the loops empty and the
        // count 0.
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += PixelAt(x, y) == c;
        return n;
    }
};

TEST_F(Graphics, InitStateAndCloseBackToTextMode) {
    EXPECT_TRUE(Active());
    EXPECT_EQ(GetMaxX(), 639);
    EXPECT_EQ(GetMaxY(), 479);
    EXPECT_EQ(GetColor(), 15);
    EXPECT_EQ(Count(0, 0, 639, 479, 0), 640 * 480);
    Close();
    EXPECT_FALSE(Active());
    EXPECT_EQ(pc::text::Mode(), pc::text::kCO80);

    pc::text::SetMode(pc::text::kCO40);  // graphics opened from 40 columns return there
    Init();
    // Written while graphics are on. The blank found after Close shows that the return to text
    // mode clears the screen.
    pc::text::Memory()[0] = 'x';
    Close();
    EXPECT_EQ(pc::text::Columns(), 40);
    EXPECT_EQ(pc::text::CharAt(0, 0), ' ');
}

TEST_F(Graphics, FailureInjectionAndMessages) {
    SetAvailability(Availability::NoDriver);
    EXPECT_LT(RegisterDriver(), 0);
    // Kept in a variable because a second call to Result would already give grOk.
    const int code = Result();
    EXPECT_LT(code, 0);
    EXPECT_EQ(Result(), grOk);  // reading the result resets it
    EXPECT_NE(ErrorMessage(code), ErrorMessage(grOk));
    SetAvailability(Availability::NoInit);
    EXPECT_GE(RegisterDriver(), 0);
    // Closes the session opened by the fixture, so that Active() below speaks for the failed Init
    // and not for the earlier one.
    Close();
    Init();
    EXPECT_EQ(Result(), grNotDetected);
    EXPECT_FALSE(Active());
    EXPECT_EQ(ErrorMessage(grNotDetected), "Graphics hardware not detected");
}

TEST_F(Graphics, BarCornersInclusiveInAnyOrder) {
    SetFillColor(4);
    SetColor(14);
    Bar(30, 20, 10, 40);
    EXPECT_EQ(Count(10, 20, 30, 40, 4), 21 * 21);
    EXPECT_EQ(Count(0, 0, 639, 479, 4), 21 * 21);  // no outline, nothing outside
    EXPECT_EQ(Count(0, 0, 639, 479, 14), 0);
    Bar(-100, -100, 10000, 10000);  // clipped to the screen
    EXPECT_EQ(Count(0, 0, 639, 479, 4), 640 * 480);
}

TEST_F(Graphics, ViewportMovesAndClips) {
    // Both corners belong to the viewport: 310 - 10 + 1 = 301 columns and 250 - 50 + 1 = 201 rows.
    SetViewPort(10, 50, 310, 250, true);
    SetFillColor(2);
    Bar(0, 0, 300, 200);
    EXPECT_EQ(Count(10, 50, 310, 250, 2), 301 * 201);
    SetFillColor(3);
    Bar(-5, -5, 400, 400);  // only the viewport changes
    EXPECT_EQ(Count(0, 0, 639, 479, 3), 301 * 201);
    SetColor(5);
    // In screen coordinates this runs from (300, 150) to (330, 150), so the viewport cuts it after
    // column 310.
    Line(290, 100, 320, 100);
    EXPECT_EQ(PixelAt(310, 150), 5);
    EXPECT_EQ(PixelAt(311, 150), 0);
    SetViewPort(10, 50, 310, 250, false);  // no clipping: the screen still clips
    Line(290, 100, 700, 100);
    EXPECT_EQ(PixelAt(639, 150), 5);
    SetViewPort(0, 0, 639, 479, true);
    PutPixel(0, 0, 9);
    EXPECT_EQ(PixelAt(0, 0), 9);
    SetViewPort(5, 5, 700, 10, true);  // off the screen: refused
    EXPECT_EQ(Result(), grError);
    // The refused call must leave the earlier viewport in force: the pixel lands at screen (0, 0),
    // not at (5, 5).
    PutPixel(0, 0, 10);
    EXPECT_EQ(PixelAt(0, 0), 10);
}

TEST_F(Graphics, LinesThinAndThick) {
    SetColor(7);
    Line(10, 10, 20, 15);
    EXPECT_EQ(Count(0, 0, 639, 479, 7), 11);  // one pixel a column
    EXPECT_EQ(PixelAt(10, 10), 7);
    EXPECT_EQ(PixelAt(20, 15), 7);
    SetColor(1);
    SetLineThickness(3);
    // Thickness grows across the line and not along it: 530 - 350 + 1 = 181 columns, three rows
    // each.
    Line(350, 250, 530, 250);  // wide: rows above and below
    EXPECT_EQ(Count(350, 249, 530, 251, 1), 3 * 181);
    EXPECT_EQ(Count(0, 0, 639, 479, 1), 3 * 181);
    SetColor(6);
    Line(100, 100, 100, 200);  // tall: columns left and right
    EXPECT_EQ(Count(99, 100, 101, 200, 6), 3 * 101);
    EXPECT_EQ(Count(0, 0, 639, 479, 6), 3 * 101);
    SetLineThickness(1);
    SetColor(12);
    Rectangle(200, 300, 210, 305);
    // Two rows of 11 pixels, and two sides of 4 for rows 301 to 304, so each corner is counted
    // once: 30 in all.
    EXPECT_EQ(Count(200, 300, 210, 305, 12), 2 * 11 + 2 * 4);
    EXPECT_EQ(PixelAt(205, 302), 0);
}

TEST_F(Graphics, FilledEllipseInsideFillOutlineDrawing) {
    SetFillColor(2);
    SetColor(14);
    FillEllipse(100, 100, 10, 8);
    EXPECT_EQ(PixelAt(100, 100), 2);
    EXPECT_EQ(PixelAt(90, 100), 14);  // left and right ends
    EXPECT_EQ(PixelAt(110, 100), 14);
    EXPECT_EQ(PixelAt(100, 92), 14);  // top and bottom
    EXPECT_EQ(PixelAt(100, 108), 14);
    EXPECT_EQ(PixelAt(111, 100), 0);
    EXPECT_EQ(PixelAt(100, 109), 0);
    // Symmetric about the centre, and a closed outline on every row.
    for (int dy = -8; dy <= 8; ++dy) {
        for (int dx = -10; dx <= 10; ++dx) {
            ASSERT_EQ(PixelAt(100 + dx, 100 + dy), PixelAt(100 - dx, 100 - dy)) << dx << "," << dy;
        }
        // The box is one pixel wider than the ellipse on both sides and must hold outline colour
        // even on the top and bottom rows.
        EXPECT_GT(Count(89, 100 + dy, 111, 100 + dy, 14), 0);
    }
    Circle(300, 300, 5);  // outline only
    EXPECT_EQ(PixelAt(300, 300), 0);
    EXPECT_EQ(PixelAt(305, 300), 14);
    EXPECT_EQ(PixelAt(300, 295), 14);
}

TEST_F(Graphics, TextAtScaleIsTransparentBlocks) {
    SetFillColor(1);
    Bar(0, 0, 200, 200);
    SetColor(15);
    SetTextScale(2);
    // Seven characters of 8 pixels at scale 2 make 7 * 8 * 2 = 112.
    EXPECT_EQ(TextWidth("Use Esc"), 112);
    OutTextXY(10, 20, "A");
    const auto& glyph = pc::fonts::kVga8x8[static_cast<unsigned char>('A')];
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            const int expected = (glyph[row] & (0x80 >> col)) ? 15 : 1;  // background shows through
            // Visits the 2 x 2 block of one glyph bit: d % 2 is the column and d / 2 the row, so d
            // = 3 is the lower right pixel.
            for (int d = 0; d < 4; ++d) {
                ASSERT_EQ(PixelAt(10 + col * 2 + d % 2, 20 + row * 2 + d / 2), expected) << row << "," << col;
            }
        }
    }
    SetTextScale(12);
    EXPECT_EQ(TextWidth("12"), 192);
    SetTextScale(1);
    EXPECT_EQ(TextWidth("Use Esc to Exit"), 120);
}

}  // namespace
