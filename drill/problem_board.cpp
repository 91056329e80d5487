#include "drill/problem_board.h"

#include <algorithm>
#include <string>

#include "drill/problem_set.h"
#include "drill/program_state.h"
#include "platform/graphics.h"
#include "profile/drill_colours.h"

namespace drill {

namespace {

// The number right-aligned in two character cells; a longer number takes
// the cells it needs.
std::string TwoCellText(std::int16_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), ' ');
    return digits;
}

// The second line of a problem: the sign in the first cell and the second
// operand in the second. An operand that fills both cells by itself keeps
// all its digits behind the sign.
std::string SignLine(char sign, std::int16_t secondOperand) {
    std::string text = TwoCellText(secondOperand);
    if (text[0] == ' ') {
        text[0] = sign;
    } else {
        text.insert(text.begin(), sign);
    }
    return text;
}

bool ValidIndex(std::int16_t index) { return index >= 0 && index < kProblemCapacity; }

}  // namespace

void DrawCard(std::int16_t index, int foreground, int background, bool showAnswer) {
    if (!ValidIndex(index)) return;
    const int x0 = 30 * (index % 10);
    const int y0 = 45 * (index / 10);

    pc::gfx::SetTextScale(1);
    pc::gfx::SetLineThickness(1);
    pc::gfx::SetFillColor(background);
    pc::gfx::SetColor(foreground);

    pc::gfx::Bar(x0 + 7, y0 + 5, x0 + 33, y0 + 42);
    pc::gfx::Rectangle(x0 + 7, y0 + 5, x0 + 33, y0 + 42);
    pc::gfx::OutTextXY(x0 + 10, y0 + 10, TwoCellText(problemSet.firstOperand[index]));
    pc::gfx::OutTextXY(x0 + 10, y0 + 20, SignLine(problemSet.sign[index], problemSet.secondOperand[index]));
    pc::gfx::Line(x0 + 8, y0 + 30, x0 + 30, y0 + 30);
    if (showAnswer) {
        pc::gfx::OutTextXY(x0 + 10, y0 + 32, TwoCellText(problemSet.answer[index]));
    }
}

void DrawCurrentProblem(std::int16_t index, int foreground, int background) {
    if (!ValidIndex(index)) return;
    const int remembered = pc::gfx::GetColor();

    // The fill also wipes the answer digits typed for the previous problem.
    pc::gfx::SetFillColor(background);
    pc::gfx::Bar(320, 30, 570, 400);

    // Scale 12 and the thick line stay in force: the typed digits and the
    // timer bar use them.
    pc::gfx::SetColor(foreground);
    pc::gfx::SetTextScale(12);
    pc::gfx::SetLineThickness(3);
    pc::gfx::OutTextXY(350, 50, TwoCellText(problemSet.firstOperand[index]));
    pc::gfx::OutTextXY(350, 150, SignLine(problemSet.sign[index], problemSet.secondOperand[index]));
    pc::gfx::Line(350, 250, 530, 250);

    pc::gfx::SetColor(remembered);
}

void ClearHint() {
    pc::gfx::SetViewPort(10, 50, 310, 250, true);
    pc::gfx::SetFillColor(Background(profile::kScreenBackground));
    pc::gfx::Bar(0, 0, 300, 200);
    pc::gfx::SetViewPort(0, 0, pc::gfx::kWidth - 1, pc::gfx::kHeight - 1, true);
    hintFlag = false;

    // All cards of a drill of ten or fewer lie in row 0, above the hint area.
    if (drillTotal <= 10) return;

    // Cards 10 to 59 lie under the hint area: the solved ones come back with
    // their answers, the others as still to do.
    const int total = std::min<int>(drillTotal, kProblemCapacity);
    if (completedCount > 9) {
        const int last = std::min({static_cast<int>(completedCount), total - 1, 59});
        for (int i = 10; i <= last; ++i) {
            DrawCard(static_cast<std::int16_t>(i), Foreground(profile::kCompletedProblems),
                     Background(profile::kCompletedProblems), true);
        }
    }
    if (completedCount < 60) {
        const int first = std::max<int>(completedCount, 10);
        const int last = std::min(total - 1, 59);
        for (int i = first; i <= last; ++i) {
            DrawCard(static_cast<std::int16_t>(i), Foreground(profile::kProblemsLeft),
                     Background(profile::kProblemsLeft), false);
        }
    }
}

}  // namespace drill
