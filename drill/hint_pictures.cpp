#include "drill/hint_pictures.h"

#include <algorithm>
#include <string>

#include "drill/problem_set.h"
#include "drill/program_state.h"
#include "platform/graphics.h"
#include "platform/screen_reader.h"
#include "profile/drill_colours.h"
#include "toolkit/text_format.h"

namespace drill {

namespace {

// Columns and rows beyond these lie wholly outside the hint area, labels
// included, and would be clipped anyway; the limits only keep a huge operand
// from costing time.
constexpr int kMaxLargeColumns = 13;  // x = 300 - 25i, radius 10
constexpr int kMaxSmallColumns = 24;  // x = 300 - 15i, radius 5
constexpr int kMaxRows = 11;          // y = 20j, radius 8

int Limit(int count, int most) { return std::clamp(count, 0, most); }

std::string TwoCellLabel(int value) { return toolkit::NumberText(static_cast<std::int16_t>(value), 2, 'R'); }

// The number with just its own digits.
std::string ExactLabel(int value) {
    return toolkit::NumberText(static_cast<std::int16_t>(value), static_cast<std::int16_t>(value / 10 + 1), 'R');
}

// A large dot with its two-cell label inside, in column i; (x, y) is the
// centre and the label stands 3 pixels above it.
void LargeDot(int i, int y, int xRadius, int yRadius, int value) {
    const int x = 300 - 25 * i;
    pc::gfx::FillEllipse(x, y, xRadius, yRadius);
    const int labelX = value < 10 ? 289 - 25 * i : 293 - 25 * i;
    pc::gfx::OutTextXY(labelX, y - 3, TwoCellLabel(value));
}

void AdditionPicture(int a, int b) {
    pc::gfx::SetFillColor(Foreground(profile::kClueWindow));
    pc::gfx::SetColor(Background(profile::kClueWindow));
    for (int i = 1; i <= Limit(a, kMaxLargeColumns); ++i) LargeDot(i, 50, 10, 10, a - i + 1);
    for (int i = 1; i <= Limit(b, kMaxLargeColumns); ++i) {
        LargeDot(i, 150, 10, 10, a + b - i + 1);
    }
}

// Labels of neighbouring columns alternate between two heights.
void SubtractionTopLabel(int i, int a) {
    const int v = a - i + 1;
    pc::gfx::OutTextXY(298 - 15 * i - 5 * (v / 10), i % 2 == 1 ? 30 : 35, ExactLabel(v));
}

void SubtractionBottomLabel(int i, int b) {
    const int w = b - i + 1;
    pc::gfx::OutTextXY(298 - 15 * i - 5 * (w / 10), i % 2 == 1 ? 165 : 160, ExactLabel(w));
}

void SubtractionPicture(int a, int b) {
    pc::gfx::SetFillColor(Foreground(profile::kClueWindow));
    pc::gfx::SetColor(Foreground(profile::kClueWindow));
    // The dots that stay.
    for (int i = std::max(b + 1, 0); i <= Limit(a, kMaxSmallColumns); ++i) {
        pc::gfx::FillEllipse(300 - 15 * i, 50, 5, 5);
        SubtractionTopLabel(i, a);
    }
    // The dots taken away, with arrows down to where they went.
    for (int i = 1; i <= Limit(b, kMaxSmallColumns); ++i) {
        const int x = 300 - 15 * i;
        pc::gfx::Circle(x, 50, 5);
        pc::gfx::FillEllipse(x, 150, 5, 5);
        pc::gfx::Line(x, 60, x, 140);
        pc::gfx::Line(x - 4, 136, x, 140);
        pc::gfx::Line(x + 4, 136, x, 140);
        SubtractionTopLabel(i, a);
        SubtractionBottomLabel(i, b);
    }
}

// `rows` rows of `columns` dots, numbered row by row from the top left.
void RectanglePicture(int columns, int rows) {
    pc::gfx::SetFillColor(Foreground(profile::kClueWindow));
    pc::gfx::SetColor(Background(profile::kClueWindow));
    for (int i = 1; i <= Limit(columns, kMaxLargeColumns); ++i) {
        for (int j = 1; j <= Limit(rows, kMaxRows); ++j) {
            LargeDot(i, 20 * j, 10, 8, (j - 1) * columns + (columns - i + 1));
        }
    }
}

std::string Dots(int count) { return std::to_string(count) + (count == 1 ? " dot" : " dots"); }

}  // namespace

std::string HintInWords(char sign, int first, int second) {
    switch (sign) {
        case '+': return Dots(first) + " and " + Dots(second) + ", " + Dots(first + second) + " in all";
        case '-':
            return Dots(first) + ", " + std::to_string(second) + " taken away, " + Dots(first - second) + " stay";
        case 'x': return std::to_string(second) + " rows of " + Dots(first) + ", " + Dots(first * second) + " in all";
        case '/':
            // As the picture: the dividend's dots in rows as many as the divisor.
            if (second == 0) return "";
            return Dots(first) + " in " + std::to_string(second) + " rows, " + Dots(first / second) + " a row";
        default: return "";
    }
}

void DrawHint() {
    const int entryColour = pc::gfx::GetColor();

    pc::gfx::SetViewPort(10, 50, 310, 250, true);
    pc::gfx::SetFillColor(Background(profile::kClueWindow));
    pc::gfx::Bar(1, 1, 300, 200);
    pc::gfx::SetTextScale(1);
    pc::gfx::SetLineThickness(1);
    // The frame takes the drawing colour in force: in the drill, the current
    // problem's foreground.
    pc::gfx::Rectangle(1, 1, 300, 200);

    const int p = completedCount;
    if (p >= 0 && p < kProblemCapacity) {
        const int a = problemSet.firstOperand[p];
        const int b = problemSet.secondOperand[p];
        pc::Announce(HintInWords(problemSet.sign[p], a, b));
        switch (problemSet.sign[p]) {
            case '+': AdditionPicture(a, b); break;
            case '-': SubtractionPicture(a, b); break;
            case 'x': RectanglePicture(a, b); break;
            case '/':
                // A divisor of 0 has no picture; generation never makes one.
                if (b != 0) RectanglePicture(a / b, b);
                break;
            default: break;
        }
    }

    pc::gfx::SetViewPort(0, 0, pc::gfx::kWidth - 1, pc::gfx::kHeight - 1, true);
    hintFlag = true;
    pc::gfx::SetColor(entryColour);
}

}  // namespace drill
