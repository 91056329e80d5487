/*
 * Runs the drill program from module start-up to exit: the pupil signs on, then the menu and a
 * drill take turns until operationNumber is 0. That shared number is what the loop tests, so
 * SignOn and the menu steer the program through it. The text mode and attribute found at the start
 * are put back at the end.
 */
#include "drill/program.h"

#include "drill/banner_screen.h"
#include "drill/drill_loop.h"
#include "drill/operation_menu.h"
#include "drill/problem_board.h"
#include "drill/problem_set.h"
#include "drill/program_state.h"
#include "drill/progress_log.h"
#include "drill/sign_on.h"
#include "drill/start_graphics.h"
#include "drill/tunes.h"
#include "platform/graphics.h"
#include "platform/text_screen.h"
#include "profile/drill_colours.h"
#include "toolkit/screen.h"
#include "toolkit/window_stack.h"

namespace drill {

namespace {

// Any non-zero value other than 1..7: sign-on and menu are on screen.
constexpr std::int16_t kSigningOn = -1;

void StartModules() {
    toolkit::ResetWindowStack();
    toolkit::ResetColourScheme();
    InitTunes();
    ResetDrillEngine();
}

}  // namespace

void Program() {
    StartModules();
    const std::uint8_t savedAttr = pc::text::Attr();
    const int savedMode = pc::text::Mode();
    toolkit::helpFileName = "numbo.hlp";
    toolkit::SetColourScheme(profile::kDrillElementNames, profile::kDrillDefaultColours);
    BuildBannerLines();
    completedCount = 0;
    errorCount = 0;
    // Must not be 0 here: SignOn changes the number only on Esc, and any other value opens the
    // menu.
    operationNumber = kSigningOn;

    SignOn();
    if (operationNumber != 0) RunOperationMenu();

    while (operationNumber != 0) {
        // Comes before the cards are drawn because it may lower drillTotal to 100.
        GenerateProblemSet();
        StartGraphics();
        for (std::int16_t i = 0; i < drillTotal; ++i) {
            DrawCard(i, Foreground(profile::kProblemsLeft), Background(profile::kProblemsLeft), false);
        }
        RunDrill();
        FinishDrill();
        pc::gfx::Close();
        RunOperationMenu();
    }

    pc::text::SetMode(savedMode);
    pc::text::SetAttr(savedAttr);
    pc::text::ClrScr();
}

}  // namespace drill
