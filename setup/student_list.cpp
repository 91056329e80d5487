/*
 * Draws the welcome screen and runs the student list, a page of up to 20 names with one
 * highlighted, until an action key or newly arrived names end it. The position is kept as top, the
 * slot on the first line, and row, the line within the page; slot top + row - 1 becomes
 * currentIndex on return. The outer loop draws a whole page, the inner one moves within it and is
 * left when top changes. The count is read once at opening, so a changed roster needs a fresh
 * call.
 */
#include "setup/student_list.h"

#include "platform/keyboard.h"
#include "platform/screen_reader.h"
#include "platform/text_screen.h"
#include "profile/banner.h"
#include "setup/editor_colours.h"
#include "setup/names_import.h"
#include "setup/roster.h"
#include "toolkit/screen.h"
#include "toolkit/spoken.h"
#include "toolkit/text_format.h"
#include "toolkit/window_stack.h"

namespace setup {

// Program fills both lines before DrawWelcomeScreen reads them.
std::string bannerLine1;
std::string bannerLine2;

namespace {

constexpr std::int16_t kPageRows = 20;
constexpr std::int16_t kPageStep = 19;  // consecutive pages share one name

// A key added here needs its own case in MainLoop, whose default branch would otherwise raise the
// unsaved-changes warning for it.
bool IsActionKey(std::uint8_t key) {
    switch (key) {
        case pc::kbd::kEsc:
        case 'A':
        case 'a':
        case 'D':
        case 'd':
        case 'E':
        case 'e':
        case 'S':
        case 's': return true;
        default: return false;
    }
}

// Row counts from 1: with top 20, row 3 shows slot 22. Moving the highlight repaints just the line
// left and the line reached.
void WriteName(std::int16_t top, int row, EditorElement element) {
    toolkit::WriteAt(toolkit::PadText(Slot(top + row - 1).name, 20, 'C'), 1, row, Attr(element));
}

}  // namespace

// Keeps the page full where the list allows it. With count 50 the largest top is 31, showing slots
// 31 to 50; with count 12 the difference is -7 and the result is 1.
std::int16_t ClampTop(std::int16_t top, std::int16_t count) {
    using toolkit::MaxOf;
    using toolkit::MinOf;
    return MaxOf(1, MinOf(top, static_cast<std::int16_t>(count - kPageStep)));
}

void DrawWelcomeScreen() {
    pc::text::SetMode(pc::text::kCO80);
    toolkit::ClearWindow(Attr(kBackgroundColor));
    toolkit::WriteAt(toolkit::PadText(profile::kTitleLine, 60, 'C'), 11, 1, Attr(kBannerHeader));
    toolkit::WriteAt(toolkit::PadText(bannerLine1, 60, 'C'), 11, 2, Attr(kBannerHeader));
    toolkit::WriteAt(toolkit::PadText(bannerLine2, 60, 'C'), 11, 3, Attr(kBannerHeader));
    const struct {
        int row;
        const char* text;
    } kLines[] = {
        {8, "Move Highlighter with"}, {9, "Arrow Keys, Home, End"}, {11, "Use PgUp, PgDn to"},
        {12, "Scroll Pages"},         {14, "Select Action from"},   {15, "Function Bar Below"},
    };
    for (const auto& line : kLines) {
        toolkit::WriteAt(toolkit::PadText(line.text, 30, 'C'), 3, line.row, Attr(kInstructions));
    }
}

std::uint8_t ShowStudentList() {
    using toolkit::MaxOf;
    using toolkit::MinOf;
    toolkit::OpenWindow(58, 3, 80, 24, " Students ", toolkit::kDoubleFrame, Attr(kWorkFrame));
    toolkit::ClearWindow(Attr(kWorkText));
    const std::int16_t count = roster.count;
    std::int16_t top = currentIndex;
    std::int16_t row = 1;
    std::uint8_t key = ' ';
    // The list's name is said with the first entry the highlighter is on.
    std::string heading = "Students: ";
    while (!IsActionKey(key) && key != kListChanged) {
        toolkit::ShowStatusBar("Esc-Quit   A-Add Student  E-Edit Student  D-Delete Student  S-Save  F1-Help",
                               Attr(kFunctionBar));
        top = ClampTop(top, count);
        const std::int16_t lines = MinOf(kPageRows, static_cast<std::int16_t>(count - top + 1));
        for (int i = 1; i <= lines; ++i) WriteName(top, i, kWorkText);

        const std::int16_t pageTop = top;
        while (!IsActionKey(key) && key != kListChanged && top == pageTop) {
            WriteName(top, row, kWorkHighlighter);
            std::string words = heading + toolkit::PlaceInWords(Slot(top + row - 1).name, top + row - 1, count);
            // Opening, the keys of the function bar too.
            if (!heading.empty()) words += "\n" + toolkit::FunctionBarInWords();
            pc::Announce(words);
            heading.clear();
            // Must come before the waiting flag is raised. Once it is up, the buffer may hold the
            // key AddNamesToRoster pushes, and discarding that would leave ReadKey waiting
            // although names had arrived.
            pc::kbd::DiscardKeys();
            SetListWaiting(true);
            key = pc::kbd::ReadKey();
            SetListWaiting(false);
            WriteName(top, row, kWorkText);
            if (key == 0) {
                // An extended key arrives as a zero byte, then its scan code. The waking key comes
                // this way too, matches no case, and is answered by TakeNamesArrived below.
                switch (pc::kbd::ReadKey()) {
                    case pc::kbd::kF1: ShowEditorHelp(301); break;
                    case pc::kbd::kHome: row = 1; break;
                    case pc::kbd::kEnd: row = lines; break;
                    case pc::kbd::kUp: --row; break;
                    case pc::kbd::kDown: ++row; break;
                    case pc::kbd::kPgUp: top = MaxOf(static_cast<std::int16_t>(top - kPageStep), 1); break;
                    case pc::kbd::kPgDn:
                        // With count 50, top goes from 1 to 20 and then to 31, not 39. A further
                        // PgDn leaves top at 31, so the page is not redrawn and the highlight
                        // keeps its row.
                        top = MaxOf(MinOf(static_cast<std::int16_t>(count - kPageStep),
                                          static_cast<std::int16_t>(top + kPageStep)),
                                    1);
                        break;
                    case pc::kbd::kCtrlHome:
                    case pc::kbd::kCtrlPgUp: top = 1; break;
                    case pc::kbd::kCtrlEnd:
                    case pc::kbd::kCtrlPgDn: top = MaxOf(1, static_cast<std::int16_t>(count - kPageStep)); break;
                    default: break;
                }
                // The scan code is not an action key, whatever letter it equals.
                key = 0;
            }
            // Names came in (the key that woke the list was theirs): the
            // list is shown again, with its new count.
            if (TakeNamesArrived()) key = kListChanged;
            if (top != pageTop) row = 1;
            const std::int16_t pageLines = MinOf(kPageRows, static_cast<std::int16_t>(count - top + 1));
            // Up on the first line wraps to the last and Down on the last wraps to the first, both
            // within the same page.
            if (row < 1) row = pageLines;
            if (row > pageLines) row = 1;
        }
    }
    currentIndex = static_cast<std::int16_t>(top + row - 1);
    toolkit::CloseWindow();
    return key;
}

}  // namespace setup
