/*
 * Keeps the log of drills and shows the pupil the result of each one. WriteStartLine stores its
 * clock reading in drillStartTime, and FinishDrill measures from that reading through
 * ElapsedTimeText, so the start line has to come first. Each of the two opens and closes the log
 * itself, so the file is not held open by this code while the pupil works. The name, counts and
 * settings come from the shared program state.
 */
#include "drill/progress_log.h"

#include "drill/operations.h"
#include "drill/program_state.h"
#include "drill/tunes.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "platform/text_screen.h"
#include "profile/drill_colours.h"
#include "toolkit/screen.h"
#include "toolkit/text_format.h"
#include "toolkit/window_stack.h"

namespace drill {

namespace {

constexpr char kLogName[] = "Progress";

std::string ClockText(int hour, int minute, int second) {
    return std::to_string(hour) + ":" + toolkit::NumberText(static_cast<std::int16_t>(minute), 2, 'P') + ":" +
           toolkit::NumberText(static_cast<std::int16_t>(second), 2, 'P');
}

std::string DateText(const pc::Date& date) {
    return std::to_string(date.year) + "/" + toolkit::NumberText(static_cast<std::int16_t>(date.month), 2, 'P') +
           "/" + toolkit::NumberText(static_cast<std::int16_t>(date.day), 2, 'P');
}

// Joins the eight settings with slashes. The stored numbers go in unchanged, not the ranges that
// GenerateProblemSet holds to 0..9.
std::string SettingsText(const profile::OperationSettings& settings) {
    std::string text;
    for (int j = 1; j <= 8; ++j) {
        if (j > 1) text += "/";
        text += std::to_string(profile::Setting(settings, j));
    }
    return text;
}

// The sound value that lets the siren play: the drill's own operation, or
// the sum over the operations of a mixed drill.
std::int16_t SirenSoundValue() {
    std::int16_t sum = 0;
    for (int op : OperationsOfDrill(operationNumber)) {
        sum = static_cast<std::int16_t>(sum + SoundLevelOf(workingProfile[op - 1].sound));
    }
    return sum;
}

}  // namespace

ElapsedTime ElapsedTimeText(std::int16_t startHour, std::int16_t startMinute, std::int16_t startSecond,
                            std::int16_t endHour, std::int16_t endMinute, std::int16_t endSecond) {
    std::int32_t endH = endHour;
    // From 23:59:50 to 0:00:05 the end hour becomes 24, and 3600 - 3540 - 45 gives 15 seconds.
    if (startHour > endHour) endH += 24;
    const std::int32_t seconds = (endH - startHour) * 3600 + (endMinute - startMinute) * 60 + endSecond - startSecond;
    std::string text = std::to_string(seconds / 3600) + ":" +
                       toolkit::NumberText(static_cast<std::int16_t>((seconds % 3600) / 60), 2, 'R') + ":" +
                       toolkit::NumberText(static_cast<std::int16_t>(seconds % 60), 2, 'R');
    // A blank left by the padding would show inside the time and would also stop the stripping of
    // leading zeros below.
    for (char& c : text) {
        if (c == ' ') c = '0';
    }
    // Skips leading zeros and colons together, so 0:01:05 shows as 1:05, 0:10:00 as 10:00 and
    // 0:00:07 as 7.
    std::size_t first = 0;
    while (first < text.size() && (text[first] == '0' || text[first] == ':')) ++first;
    // No time at all would leave nothing to show.
    std::string shown = first < text.size() ? text.substr(first) : std::string(1, '0');
    // Fewer than four characters means that only seconds are left, since the shortest text with
    // minutes, such as 1:05, has four.
    if (shown.size() < 4) shown += " sec";
    return {shown, seconds};
}

void WriteStartLine() {
    pc::files::TextFile log;
    if (pc::files::Exists(kLogName)) {
        log.Append(kLogName);
    } else {
        // Another program may make the log meanwhile and append to it.
        log.CreateForAppending(kLogName);
    }
    const pc::Date date = pc::GetDate();
    const pc::TimeOfDay now = pc::GetTime();
    // The same reading goes into the stored start and the log line, so the two agree.
    drillStartTime = {static_cast<std::int16_t>(now.hour), static_cast<std::int16_t>(now.minute),
                      static_cast<std::int16_t>(now.second)};

    std::string line = pupilName + " : " + OperationName(operationNumber);
    // Drills 1 to 4 have one operation each, whose settings sit at the number minus 1; a mixed
    // drill has no single set to show.
    if (operationNumber >= 1 && operationNumber <= 4) {
        line += " [" + SettingsText(workingProfile[operationNumber - 1]) + "]";
    } else {
        line += " [ No profile ]";
    }
    line += " at " + ClockText(now.hour, now.minute, now.second) + " on " + DateText(date);
    log.WriteLine(line);
    log.Close();
}

void FinishDrill() {
    using toolkit::PadText;
    using toolkit::SchemeAttr;
    using toolkit::WriteAt;

    pc::NoSound();

    pc::files::TextFile log;
    log.Append(kLogName);
    // Read before the window, the siren and the final wait, so none of them counts as drill time.
    const pc::TimeOfDay now = pc::GetTime();
    const ElapsedTime elapsed = ElapsedTimeText(drillStartTime.hour, drillStartTime.minute, drillStartTime.second,
                                                static_cast<std::int16_t>(now.hour),
                                                static_cast<std::int16_t>(now.minute),
                                                static_cast<std::int16_t>(now.second));
    std::string count = std::to_string(completedCount);
    // Right-aligns the count in three places, 7 becoming two blanks and a 7. The test also keeps
    // the unsigned subtraction from wrapping on a longer number.
    if (count.size() < 3) count.insert(0, 3 - count.size(), ' ');
    log.WriteLine("   finished " + count + " problems at " + ClockText(now.hour, now.minute, now.second) +
                  " with   " + std::to_string(errorCount) + "   repeats" + "   ELAPSED TIME= " + elapsed.text);
    log.WriteLine("");
    log.Close();

    pc::text::SetMode(pc::text::kCO40);
    pc::text::SetWindow(1, 1, 40, 25);
    toolkit::ClearWindow(SchemeAttr(profile::kScreenBackground));
    // Columns 5 to 36 leave 30 inside the frame, the width the lines below are centred in.
    toolkit::OpenWindow(5, 7, 36, 18, " CONGRATULATIONS ", toolkit::kDoubleFrame,
                        SchemeAttr(profile::kAnnouncementFrame));
    const toolkit::AttributeWord text = SchemeAttr(profile::kAnnouncementText);
    toolkit::ClearWindow(text);
    WriteAt(PadText("Good Job", 30, 'C'), 1, 2, text);
    WriteAt(PadText(pupilName, 30, 'C'), 1, 3, text);
    WriteAt(PadText("You Completed " + toolkit::NumberText(completedCount, 3, 'T') + " Problems", 30, 'C'), 1, 5,
            text);
    WriteAt(PadText("With " + toolkit::NumberText(errorCount, 2, 'R') + " Errors", 30, 'C'), 1, 6, text);
    WriteAt(PadText("Your Total Time Was " + elapsed.text, 30, 'C'), 1, 8, text);

    if (SirenSoundValue() > 0) PlaySiren(10, 0);
    pc::Delay(5000);
    // Drops keys typed during the siren and the wait, so that they do not reach the menu that
    // Program runs next.
    pc::kbd::DiscardKeys();
    toolkit::CloseWindow();
}

}  // namespace drill
