#include "drill/drill_loop.h"

#include <algorithm>
#include <string>

#include "drill/answers_log.h"
#include "drill/hint_pictures.h"
#include "drill/problem_board.h"
#include "drill/problem_set.h"
#include "drill/program_state.h"
#include "drill/tunes.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/screen_reader.h"
#include "platform/speaker.h"
#include "profile/drill_colours.h"

namespace drill {

namespace {

constexpr int kBarTop = 20;
constexpr int kBarBottom = 460;  // the bar has run out when y reaches it

const profile::OperationSettings& CurrentSettings() {
    return SettingsForSign(problemSet.sign[std::clamp<int>(completedCount, 0, kProblemCapacity - 1)]);
}

void DrawNameBar() {
    using namespace pc::gfx;
    SetFillColor(Background(profile::kFunctionBar));
    SetTextScale(2);
    const int maxX = GetMaxX();
    const int w = maxX / 5 + TextWidth(pupilName);
    const int left = (maxX - w) / 2;
    Bar(left, 455, left + w, 475);
    SetColor(Foreground(profile::kFunctionBar));
    OutTextXY(left + maxX / 10, 460, pupilName);
}

void DrawWayOutBox() {
    using namespace pc::gfx;
    const std::string text = "Use Esc to Exit";
    SetTextScale(1);
    Bar(350, 5, 550, 20);
    OutTextXY(350 + (200 - TextWidth(text)) / 2, 10, text);
    pc::Announce(text);
}

// A typed digit in large figures under the problem: the tens cell or the units cell.
void WriteTypedKey(int x, std::uint8_t key) { pc::gfx::OutTextXY(x, 280, std::string(1, static_cast<char>(key))); }

bool IsDigit(std::uint8_t key) { return key >= '0' && key <= '9'; }

}  // namespace

void WaitForAnswerKey(std::uint8_t& key, std::int16_t& digit, bool& timedOut) {
    const int remembered = pc::gfx::GetColor();

    const auto& settings = CurrentSettings();
    bool annoy = settings.sound >= 3;
    // Computed in full ints: a timer from a foreign profile file must not
    // wrap into a negative step.
    int step = 2 * settings.timer;
    if (hintFlag) {
        // The retry after a mistake: no tone and a bar five times slower.
        annoy = false;
        step = 10 * settings.timer;
    }

    pc::gfx::SetFillColor(Background(profile::kTimerBar));
    pc::gfx::Bar(610, 0, 640, 480);
    pc::gfx::SetFillColor(Foreground(profile::kTimerBar));
    pc::gfx::Bar(620, kBarTop, 630, kBarBottom);
    pc::gfx::SetColor(Background(profile::kTimerBar));

    timedOut = false;
    key = ' ';
    int y = kBarTop;

    for (;;) {
        if (step > 0) {
            // The bar empties from the top, one pixel row a step.
            while (!pc::kbd::KeyPressed() && y < kBarBottom) {
                pc::gfx::Line(620, y, 630, y);
                if (annoy && errorCount * 10 > completedCount) pc::Sound(2 * y + 200);
                ++y;
                pc::Delay(step);
                pc::NoSound();
            }
            if (!pc::kbd::KeyPressed()) {
                timedOut = true;
                break;
            }
        }
        // Without a time limit this read simply waits for the next key.
        key = pc::kbd::ReadKey();
        if (IsDigit(key)) {
            digit = static_cast<std::int16_t>(key - '0');
            break;
        }
        if (key == pc::kbd::kEsc) {
            escFlag = true;
            break;
        }
        // Any other key is ignored and the bar goes on from where it stood.
    }

    pc::gfx::SetColor(remembered);
}

std::string SpokenProblem(std::int16_t first, char sign, std::int16_t second) {
    const char* operation = sign == '+'   ? " plus "
                            : sign == '-' ? " minus "
                            : sign == 'x' ? " times "
                                          : " divided by ";
    return std::to_string(first) + operation + std::to_string(second);
}

std::string ProgressInWords(std::int16_t done, std::int16_t total) {
    std::string words = "Problem " + std::to_string(done + 1) + " of " + std::to_string(total);
    if (done > 0) words += ", " + std::to_string(done) + " done";
    return words;
}

void AcceptAnswer() {
    pc::Announce("Right");
    if (hintFlag) ClearHint();
    DrawCard(completedCount, Foreground(profile::kCompletedProblems), Background(profile::kCompletedProblems), true);

    pc::NoSound();
    if (CurrentSettings().sound > 0) {
        // The chirp: 3100 Hz up to 5000 Hz in 100 Hz steps of 5 ms.
        for (int i = 1; i <= 20; ++i) {
            pc::Sound(3000 + 100 * i);
            pc::Delay(5);
        }
        pc::NoSound();
    }
    ++completedCount;
}

void RejectAnswer(const char* verdict) {
    pc::Announce(verdict);
    ++errorCount;
    if (CurrentSettings().sound > 0) {
        const int r = pc::Random(100);
        int tune;
        if (r < 20) {
            tune = 7;
        } else if (r < 40) {
            tune = 5;
        } else if (r < 60) {
            tune = 4;
        } else if (r < 80) {
            tune = 6;
        } else {
            tune = 3;
        }
        PlayTune(tuneTable[tune], 10, 0);
    }
    // Keys typed during the tune must not answer the retry.
    pc::kbd::DiscardKeys();
    DrawHint();
}

void RunDrill() {
    DrawNameBar();
    DrawWayOutBox();

    escFlag = false;
    hintFlag = false;
    completedCount = 0;
    errorCount = 0;

    const int total = std::min<int>(drillTotal, kProblemCapacity);
    const int currentFg = Foreground(profile::kCurrentProblem);
    const int currentBg = Background(profile::kCurrentProblem);

    StartAnswers();
    while (completedCount < total && !escFlag) {
        const std::int16_t p = completedCount;
        // A hint picture may cover the current card; it stays as it is.
        if (!hintFlag) DrawCard(p, currentFg, currentBg, false);
        DrawCurrentProblem(p, currentFg, currentBg);
        pc::Announce(ProgressInWords(p, static_cast<std::int16_t>(total)));
        pc::Announce(SpokenProblem(problemSet.firstOperand[p], problemSet.sign[p], problemSet.secondOperand[p]));
        pc::gfx::SetColor(currentFg);

        std::uint8_t key = ' ';
        std::int16_t digit = 0;
        bool timedOut = false;
        // Every verdict is written to Answers before its sound plays, so the
        // time it took is that of the pupil alone.
        std::string typed;
        ProblemAsked();
        WaitForAnswerKey(key, digit, timedOut);
        if (escFlag) break;
        if (timedOut) {
            RecordVerdict(p, typed, Verdict::kTimeout);
            RejectAnswer("Time is up");
            continue;
        }
        typed += static_cast<char>(key);

        const std::int16_t answer = problemSet.answer[p];
        if (answer > 9) {
            // Tens digit first, judged at once.
            WriteTypedKey(350, key);
            if (digit != answer / 10) {
                RecordVerdict(p, typed, Verdict::kWrong);
                RejectAnswer("Wrong");
                continue;
            }
            // The units digit gets a fresh, full bar.
            WaitForAnswerKey(key, digit, timedOut);
            if (escFlag) break;
            if (timedOut) {
                RecordVerdict(p, typed, Verdict::kTimeout);
                RejectAnswer("Time is up");
                continue;
            }
            typed += static_cast<char>(key);
            WriteTypedKey(445, key);
            if (digit == answer % 10) {
                RecordVerdict(p, typed, Verdict::kRight);
                AcceptAnswer();
            } else {
                RecordVerdict(p, typed, Verdict::kWrong);
                RejectAnswer("Wrong");
            }
        } else {
            WriteTypedKey(445, key);
            if (digit == answer) {
                RecordVerdict(p, typed, Verdict::kRight);
                AcceptAnswer();
            } else {
                RecordVerdict(p, typed, Verdict::kWrong);
                RejectAnswer("Wrong");
            }
        }
    }
    FlushAnswers();
}

}  // namespace drill
