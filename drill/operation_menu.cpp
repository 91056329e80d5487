/*
 * Lets the pupil choose a drill and prepares it. RunOperationMenu draws the menu, takes one
 * accepted key and then runs sign-on or the colour editor, leaves, or works out the problem count
 * and sound value of the chosen drill. It goes round again until a drill is accepted or the
 * program is to be left. Results pass through shared program state: the totals come from
 * workingProfile, while operationNumber and drillTotal are left set for the caller. An accepted
 * drill is announced and logged before control returns.
 */
#include "drill/operation_menu.h"

#include <string>

#include "drill/banner_screen.h"
#include "drill/operations.h"
#include "drill/program_state.h"
#include "drill/progress_log.h"
#include "drill/sign_on.h"
#include "drill/tunes.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "platform/text_screen.h"
#include "profile/drill_colours.h"
#include "toolkit/colour_editor.h"
#include "toolkit/help_viewer.h"
#include "toolkit/screen.h"
#include "toolkit/text_format.h"
#include "toolkit/window_stack.h"

namespace drill {

namespace {

constexpr char kMenuHelpFile[] = "numbo.hlp";
constexpr std::int16_t kMenuHelpEntry = 101;
constexpr std::int16_t kNotOnMenu = -1;  // operation number while the menu is up
constexpr int kNoKey = -1;
// The problem set holds this many problems.
constexpr std::int16_t kMostProblems = 100;

const char* const kItems[9] = {
    "Addition",       "Subtraction",  "Multiplication", "Division",      "Add/Sub Mixed",
    "Mult/Div Mixed", "All Mixed Up", "Change Colors",  "Sign on Again",
};

void ShowMenuHelp() {
    toolkit::ShowHelp(kMenuHelpFile, kMenuHelpEntry, toolkit::SchemeAttr(profile::kHelpWindowText),
                      toolkit::SchemeAttr(profile::kHelpWindowFrame));
}

// The scheme is asked for its colours on each draw, so nothing here holds on to those from before
// the colour editor ran.
void DrawMenu() {
    DrawBannerScreen(kTitleArt, "F1-Help                   Type a Number (1-9)                   Esc-Quit");
    const toolkit::AttributeWord attr = toolkit::SchemeAttr(profile::kMenuChoices);
    toolkit::WriteAt(toolkit::PadText("Choose an Action -- Press a Key", 40, 'C'), 18, 1, attr);
    for (int i = 1; i <= 9; ++i) {
        // Item i stands on row i + 2, so item 9 is on row 11, the last row of the lower window.
        toolkit::WriteAt(toolkit::NumberText(static_cast<std::int16_t>(i), 5, 'L') + kItems[i - 1], 25, i + 2, attr);
    }
}

// Waits for Esc or "1".."9"; F1 shows help. Other keys, and the scan code
// after the 0 of any other extended key, are ignored.
int ReadMenuKey() {
    // Drops keys typed before the menu was up, so that a leftover digit cannot start a drill.
    pc::kbd::DiscardKeys();
    for (;;) {
        const std::uint8_t key = pc::kbd::ReadKey();
        if (key == 0) {
            // The second read is needed for every extended key: a scan code left waiting could
            // fall within '1'..'9' and pass for a choice.
            if (pc::kbd::ReadKey() == pc::kbd::kF1) ShowMenuHelp();
            continue;
        }
        if (key == pc::kbd::kEsc || (key >= '1' && key <= '9')) return key;
    }
}

// Waits for one key press. The second byte is read only after a 0, so an extended key is used up
// whole, and F1 shows the help before the window closes.
void ShowZeroTotalRefusal() {
    using toolkit::PadText;
    using toolkit::SchemeAttr;
    toolkit::OpenWindow(8, 10, 71, 16, " Press Any Key to Continue ", toolkit::kDoubleFrame,
                        SchemeAttr(profile::kErrorWarningFrame));
    const toolkit::AttributeWord text = SchemeAttr(profile::kErrorWarningText);
    toolkit::ClearWindow(text);
    toolkit::WriteAt(PadText("Your Student Profile for this function is set to zero", 60, 'C'), 1, 2, text);
    toolkit::WriteAt(PadText("Please ask your teacher to update your profile", 60, 'C'), 1, 4, text);
    // Keys typed ahead are not discarded: one of them closes the window.
    if (pc::kbd::ReadKey() == 0 && pc::kbd::ReadKey() == pc::kbd::kF1) ShowMenuHelp();
    toolkit::CloseWindow();
}

}  // namespace

std::int16_t DrillTotalFor(int drill) {
    const auto& p = workingProfile;
    switch (drill) {
        case 1:
        case 2:
        case 3:
        case 4: return p[drill - 1].total;
        // The average of both totals, with halves dropped: 20 and 15 give 35 / 2 = 17. The sum is
        // cut to 16 bits before the division, so 20000 + 20000 becomes -25536 and the result is
        // negative, which the menu refuses.
        case 5: return static_cast<std::int16_t>(static_cast<std::int16_t>(p[0].total + p[1].total) / 2);
        case 6: return static_cast<std::int16_t>(static_cast<std::int16_t>(p[2].total + p[3].total) / 2);
        case 7:
            // Operations with a total of 0 still count in the average: 40, 0, 0 and 0 give 10.
            return static_cast<std::int16_t>(
                static_cast<std::int16_t>(p[0].total + p[1].total + p[2].total + p[3].total) / 4);
        default: return 0;
    }
}

std::int16_t AnnouncementSoundFor(int drill) {
    std::int16_t product = 1;
    for (int op : OperationsOfDrill(drill)) {
        // Levels are clamped to 0..3 before multiplying. Otherwise two negative settings would
        // give a positive product and sound the fanfare. The product is at most 81, for four
        // levels of 3.
        product = static_cast<std::int16_t>(product * SoundLevelOf(workingProfile[op - 1].sound));
    }
    return product;
}

void RunOperationMenu() {
    // Must not start at 0, which the loop takes as the wish to leave, so the menu would never be
    // drawn.
    operationNumber = kNotOnMenu;
    int lastKey = kNoKey;
    std::int16_t soundValue = 0;
    auto drillChosen = [&] { return lastKey >= '1' && lastKey <= '7'; };

    while (!(lastKey == pc::kbd::kEsc || drillChosen() || operationNumber == 0)) {
        DrawMenu();
        lastKey = ReadMenuKey();
        if (lastKey == '9') {
            SignOn();
        } else if (lastKey == '8') {
            toolkit::EditColourScheme();
        } else if (lastKey == pc::kbd::kEsc) {
            operationNumber = 0;
        }
        if (drillChosen()) {
            const int drill = lastKey - '0';
            drillTotal = DrillTotalFor(drill);
            soundValue = AnnouncementSoundFor(drill);
            // A total below 1 (a mixed drill of negative totals too) starts no drill.
            if (drillTotal < 1) {
                ShowZeroTotalRefusal();
                // Takes the choice back. With the digit still in lastKey, the loop would end and
                // the refused drill would start.
                lastKey = kNoKey;
            } else if (drillTotal > kMostProblems) {
                drillTotal = kMostProblems;
            }
        }
    }

    if (drillChosen()) {
        // Set before the announcement, which looks up the drill's name by this number.
        operationNumber = static_cast<std::int16_t>(lastKey - '0');
        ShowStartAnnouncement(soundValue);
        WriteStartLine();
    } else {
        operationNumber = 0;
    }
}

// Both pauses, three seconds together, run even when soundValue is 0 and no tune plays. The
// 40-column mode stays on afterwards, so the next screen has to set its own.
void ShowStartAnnouncement(std::int16_t soundValue) {
    using toolkit::PadText;
    using toolkit::SchemeAttr;
    pc::text::SetMode(pc::text::kCO40);
    pc::text::SetWindow(1, 1, 40, 25);
    toolkit::ClearWindow(SchemeAttr(profile::kScreenBackground));
    toolkit::OpenWindow(5, 10, 36, 17, " CHARGE! ", toolkit::kDoubleFrame, SchemeAttr(profile::kAnnouncementFrame));
    const toolkit::AttributeWord text = SchemeAttr(profile::kAnnouncementText);
    toolkit::ClearWindow(text);
    toolkit::WriteAt(PadText("OK " + pupilName, 30, 'C'), 1, 2, text);
    toolkit::WriteAt(PadText("Let's do some", 30, 'C'), 1, 4, text);
    toolkit::WriteAt(PadText(OperationName(operationNumber), 30, 'C'), 1, 5, text);
    if (soundValue > 0) PlayTune(tuneTable[kFanfareTune], 10, -2);
    pc::Delay(1000);
    if (soundValue > 0) PlayTune(tuneTable[kFanfareTune], 8, 0);
    pc::Delay(2000);
    toolkit::CloseWindow();
}

}  // namespace drill
