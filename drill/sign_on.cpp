/*
 * Asks for a name until one is given or Esc is pressed, then puts that pupil's stored profile and
 * colours into force. FindRecord hands back the last record it read whether or not it matched, so
 * SignOn compares the names again to tell a hit from a miss. On a miss the defaults replace the
 * record's contents before the warning is shown. The results are left in pupilName, workingProfile
 * and the current colour scheme for the menu and the drills.
 */
#include "drill/sign_on.h"

#include <cstdint>
#include <string>

#include "drill/banner_screen.h"
#include "drill/problem_set.h"
#include "drill/program_state.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "profile/drill_colours.h"
#include "profile/student_record.h"
#include "toolkit/screen.h"
#include "toolkit/spoken.h"
#include "toolkit/text_format.h"
#include "toolkit/window_stack.h"

namespace drill {

namespace {

constexpr char kProfileFileName[] = "numbo.cfg";

// Reads records from the start of the file until one carries `name`. The
// record buffer keeps the last record read; its name is empty when the file
// cannot be opened or holds no whole record.
profile::StudentRecord FindRecord(const std::string& name) {
    profile::StudentRecord buffer{};
    // SignOn never searches for an empty name, so a buffer returned like this counts as a miss.
    buffer.name.clear();
    pc::files::RecordFile file(profile::kRecordSize);
    if (file.TryOpenRead(kProfileFileName) != 0) return buffer;
    profile::RecordBytes bytes{};
    while (!file.Eof()) {
        file.Read(bytes.data());
        buffer = profile::DecodeRecord(bytes);
        // The first match wins. The comparison is exact, so a record is found only if its name is
        // stored in the capitals that SignOn makes.
        if (buffer.name == name) break;
    }
    file.Close();
    return buffer;
}

void ShowNotFoundWarning() {
    using toolkit::PadText;
    using toolkit::SchemeAttr;
    using toolkit::WriteAt;
    toolkit::OpenWindow(20, 16, 61, 24, " WARNING ", toolkit::kBlockFrame, SchemeAttr(profile::kErrorWarningFrame));
    const toolkit::AttributeWord text = SchemeAttr(profile::kErrorWarningText);
    toolkit::ClearWindow(text);
    WriteAt(PadText("Profile for", 40, 'C'), 1, 2, text);
    WriteAt(PadText(pupilName, 40, 'C'), 1, 3, text);
    WriteAt(PadText("Not Found in NUMBO.CFG File", 40, 'C'), 1, 4, text);
    WriteAt(PadText("Will Use Default -- Press Any Key", 40, 'C'), 1, 6, text);
    // A key already waiting would otherwise answer the prompt and close the warning unread.
    pc::kbd::DiscardKeys();
    pc::kbd::ReadKey();
    toolkit::CloseWindow();
}

}  // namespace

void SignOn() {
    bool escaped = false;
    pupilName.clear();
    // A name that is empty after trimming draws the screen and asks again.
    while (pupilName.empty() && !escaped) {
        DrawBannerScreen(kGreetingArt, "F1-Help                    Enter-Continue                    Esc-Quit");
        toolkit::WriteAt(toolkit::PadText("What is Your Name?", 40, 'C'), 20, 2,
                         toolkit::SchemeAttr(profile::kMenuChoices));
        std::string typed;
        std::uint8_t lastKey = 0;
        toolkit::SetLinePrompt("What is Your Name?");
        toolkit::EditLine(typed, 31, 17, 20, 100, toolkit::SchemeAttr(profile::kEditFieldSignon), lastKey);
        toolkit::SetLinePrompt("");
        if (lastKey == pc::kbd::kEsc) {
            escaped = true;
        } else {
            // Trimmed; a name of more than 30 characters keeps its first 30.
            pupilName = toolkit::PadText(typed, 20, 'T').substr(0, 30);
        }
    }

    if (!escaped) {
        pupilName = toolkit::UpperText(pupilName);
        profile::StudentRecord record = FindRecord(pupilName);
        if (record.name != pupilName) {
            record.profile = profile::DefaultProfile();
            // Setting the scheme first lets its attributes be copied into the record, so the
            // assignments after this branch serve both cases.
            toolkit::SetColourScheme(profile::kDrillElementNames, profile::kDrillDefaultColours);
            record.colours = toolkit::currentScheme.attributes;
            ShowNotFoundWarning();
        }
        workingProfile = record.profile;
        toolkit::currentScheme.attributes = record.colours;
    } else {
        // Makes Program skip both the menu and the drill loop.
        operationNumber = 0;
    }
    pc::kbd::DiscardKeys();
}

}  // namespace drill
