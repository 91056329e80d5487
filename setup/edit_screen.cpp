/*
 * Edits the shared workingRecord on a grid with a row per operation and a column per setting.
 * BuildEditFields ties a heap descriptor to each setting, NavigateFields moves the highlighter and
 * opens RunPickList or the colour editor, and both change workingRecord directly. The roster
 * itself changes only when F10 leads RunEditScreen to order the ranges and call
 * StoreWorkingRecord. The caller must fill workingRecord before RunEditScreen, and the fields must
 * be released after use, because they are plain heap blocks.
 */
#include "setup/edit_screen.h"

#include <algorithm>
#include <utility>

#include "platform/keyboard.h"
#include "platform/screen_reader.h"
#include "profile/drill_colours.h"
#include "setup/editor_colours.h"
#include "setup/messages.h"
#include "setup/roster.h"
#include "toolkit/colour_editor.h"
#include "toolkit/screen.h"
#include "toolkit/spoken.h"
#include "toolkit/text_format.h"
#include "toolkit/window_stack.h"

namespace setup {

namespace {

// The column is counted inside the edit window, while listLeft goes to OpenWindow for the list's
// own window. Keep listRows at least as large as the number of choices AddChoices gives, because
// RunPickList shows no more than that.
struct SettingLayout {
    std::int16_t column;  // value on the edit screen
    std::int16_t width;
    std::int16_t listLeft;  // pick list: left column, rows, width
    std::int16_t listRows;
    std::int16_t listWidth;
};

// Settings 1..8 at index 0..7.
constexpr std::array<SettingLayout, 8> kLayout = {{
    {21, 1, 14, 10, 7},
    {25, 1, 17, 10, 7},
    {30, 1, 22, 10, 7},
    {34, 1, 25, 10, 7},
    {39, 3, 50, 11, 9},
    {47, 1, 50, 2, 22},
    {52, 2, 46, 13, 8},
    {59, 1, 54, 4, 18},
}};

constexpr std::array<const char*, 4> kOperationNames = {"Addition", "Subtraction", "Multiplication", "Division"};

// The edit screen's column over each setting, as a screen reader names it.
constexpr std::array<const char*, 8> kSettingNames = {"Range 1 from", "Range 1 to", "Range 2 from", "Range 2 to",
                                                      "Total",        "Order",      "Timer",        "Sound"};

// Fields are numbered from 1, row by row, eight to a row. Field 13 gives 12 / 8 + 1 = 2 and 12 % 8
// + 1 = 5: Subtraction, Total.
int OperationOf(int n) { return (n - 1) / 8 + 1; }
int SettingOf(int n) { return (n - 1) % 8 + 1; }

// Values must be added in ascending order, since FirstHighlight stops at the first one not below
// the setting. The timer, for instance, gets 0 to 20 in steps of 2 (11 choices), then 25 and 30,
// which makes the 13 rows of its layout.
void AddChoices(FieldDescriptor& field, int op, int s) {
    switch (s) {
        case 1:
        case 2:
            // Division is offered no 0 in its first range, so its list has 9 choices where the
            // other operations have 10.
            for (int v = (op == profile::kDivision ? 1 : 0); v <= 9; ++v) AddChoice(field.choices, 'i', "", v);
            break;
        case 3:
        case 4:
            for (int v = 0; v <= 9; ++v) AddChoice(field.choices, 'i', "", v);
            break;
        case 5:
            for (int v = 0; v <= 100; v += 10) AddChoice(field.choices, 'i', "", v);
            break;
        case 6:
            AddChoice(field.choices, 's', "0 - Random Order", 0);
            AddChoice(field.choices, 's', "1 - Sorted Order", 1);
            break;
        case 7:
            for (int v = 0; v <= 20; v += 2) AddChoice(field.choices, 'i', "", v);
            AddChoice(field.choices, 'i', "", 25);
            AddChoice(field.choices, 'i', "", 30);
            break;
        default:
            AddChoice(field.choices, 's', "0 - Silent", 0);
            AddChoice(field.choices, 's', "1 - Reward", 1);
            AddChoice(field.choices, 's', "2 - Censure", 2);
            AddChoice(field.choices, 's', "3 - Annoy", 3);
            break;
    }
}

void DrawEditScreen(const EditFields& fields) {
    const toolkit::AttributeWord text = Attr(kWorkText);
    toolkit::WriteAt(toolkit::PadText("Update Student Profile for", 68, 'C'), 1, 1, Attr(kBannerHeader));
    toolkit::WriteAt(toolkit::PadText(workingRecord.name, 68, 'C'), 1, 2, Attr(kBannerHeader));
    toolkit::WriteAt("  Function      Range 1  Range 2  Total  Order Timer Sound", 3, 4, text);
    // Operations stand on every second row: 6, 8, 10 and 12. BuildEditFields uses the same 2 * op
    // + 4 for the values, so the two must change together.
    for (int op = 1; op <= 4; ++op) {
        toolkit::WriteAt(toolkit::PadText(kOperationNames[op - 1], 16, 'L'), 3, 2 * op + 4, text);
        toolkit::WriteAt("-        -", 23, 2 * op + 4, text);
    }
    for (const FieldDescriptor* field : fields) ShowField(*field, Attr(kWorkInput));
}

// The pupil's colours, edited as the drill colour scheme.
void EditPupilColours() {
    // The colour editor works on the one shared currentScheme, so the pupil's colours are lent to
    // it and copied back before SetEditorColourScheme sets the editor's own scheme again. Both
    // copies run over a whole array, so the two arrays must be of equal length. The result lands
    // in workingRecord and is stored only with F10.
    toolkit::SetColourScheme(profile::kDrillElementNames, profile::kDrillDefaultColours);
    std::copy(workingRecord.colours.begin(), workingRecord.colours.end(), toolkit::currentScheme.attributes.begin());
    toolkit::EditColourScheme();
    std::copy(toolkit::currentScheme.attributes.begin(), toolkit::currentScheme.attributes.end(),
              workingRecord.colours.begin());
    SetEditorColourScheme();
}

// Each range is stored low bound first.
void OrderRanges(profile::Profile& profile) {
    // Runs only when the changes are kept, so while editing a range may read 7 to 3; it is stored
    // as 3 to 7.
    for (profile::OperationSettings& settings : profile) {
        if (settings.range1Low > settings.range1High) std::swap(settings.range1Low, settings.range1High);
        if (settings.range2Low > settings.range2High) std::swap(settings.range2Low, settings.range2High);
    }
}

std::string ChoiceText(const Choice& choice, int width) {
    if (IsTextKind(choice.kind)) return toolkit::PadText(choice.label, static_cast<std::int16_t>(width), 'L');
    return toolkit::NumberText(choice.number, static_cast<std::int16_t>(width), 'R');
}

// A pick list's value in words: its text where it has one ("0 - Random Order").
std::string ValueInWords(const Choice& choice) {
    return IsTextKind(choice.kind) ? choice.label : std::to_string(choice.number);
}

// The value of field n with its row and column: "Addition, Total: 10".
std::string FieldInWords(const FieldDescriptor& field, int n) {
    const std::int16_t value = *field.number;
    std::string words = std::string(kOperationNames[OperationOf(n) - 1]) + ", " + kSettingNames[SettingOf(n) - 1] +
                        ": ";
    for (const Choice* choice = field.choices; choice != nullptr; choice = choice->next) {
        if (choice->value == value) return words + ValueInWords(*choice);
    }
    return words + std::to_string(value);
}

}  // namespace

void BuildEditFields(EditFields& fields) {
    // Cleared first, so a build that breaks off halfway leaves null pointers, not stray ones, for
    // ReleaseEditFields.
    fields.fill(nullptr);
    for (int n = 1; n <= kFieldCount; ++n) {
        const int op = OperationOf(n);
        const int s = SettingOf(n);
        const SettingLayout& layout = kLayout[s - 1];
        // The descriptor points into workingRecord, so a picked value is written there at once,
        // and the record must outlive the fields. Order and Sound are number fields too; only
        // their choices carry text.
        std::int16_t& setting = profile::Setting(workingRecord.profile[op - 1], s);
        fields[n - 1] = NewField(layout.column, static_cast<std::int16_t>(2 * op + 4), layout.width, 'i', setting);
        AddChoices(*fields[n - 1], op, s);
    }
}

void ReleaseEditFields(EditFields& fields) {
    for (FieldDescriptor*& field : fields) ReleaseField(field);
}

// Up and Down move by a row of eight, Left and Right by one, and both ends wrap. With 32 fields,
// Up from 3 gives -5 and then 27, the same column in the last row; Right from 32 gives 33 and then
// 1. Any other key maps to 0 and would wrap to the last field, so callers test IsNavigationKey
// first.
int NextField(int n, std::uint8_t scanCode) {
    int next = MapNavigationKey(scanCode, n - 8, n - 1, n + 8, n + 1, 1, kFieldCount);
    if (next < 1) next += kFieldCount;
    if (next > kFieldCount) next -= kFieldCount;
    return next;
}

// A value between two choices highlights the next higher one: a Total of 15 gives 20, the third
// choice. A value above them all gives the last, k. The list must hold at least k choices, as
// ChoiceAt returns null past its end.
int FirstHighlight(const Choice* list, int k, std::int16_t value) {
    for (int j = 1; j <= k; ++j) {
        if (ChoiceAt(list, j)->value >= value) return j;
    }
    return k;
}

// The ranges have a help entry for each operation, the other settings one shared by all
// operations. Subtraction's first range gives 332, its second 342; Total gives 313 and Sound 316
// in any row.
std::int16_t PickListHelpEntry(int op, int s) {
    if (s <= 2) return static_cast<std::int16_t>(330 + op);
    if (s <= 4) return static_cast<std::int16_t>(340 + op);
    return static_cast<std::int16_t>(308 + s);
}

// The setting is untouched while the highlighter moves and is written only after Enter, so Esc
// needs no undoing.
void RunPickList(FieldDescriptor& field, int op, int s) {
    const SettingLayout& layout = kLayout[s - 1];
    const int rows = layout.listRows;
    // The text is six columns narrower than the list: Order's 22 leaves 16, just enough for "0 -
    // Random Order".
    const int textWidth = layout.listWidth - 6;
    toolkit::ShowStatusBar("F1-Help              Enter-Keep New Value              Esc-Keep Old Value",
                           Attr(kFunctionBar));
    // The list starts about a third of its rows above the field's row, but never above row 3.
    // Addition's Total, with 11 rows, gets y1 = 6 - 3 = 3 and y2 = 2 + 13 = 15: 13 lines, 11 for
    // the choices and two for the frame.
    const int y1 = std::max(2 * op + 4 - rows / 3, 3);
    const int y2 = std::max(2 * op + 3 - rows / 3, 2) + rows + 2;
    toolkit::OpenWindow(layout.listLeft, y1, layout.listLeft + layout.listWidth + 2, y2, "", toolkit::kBlockFrame,
                        Attr(kChoicesFrame));
    toolkit::ClearWindow(Attr(kChoicesText));

    const int k = std::min(ChoiceCount(field.choices), rows);
    for (int i = 1; i <= k; ++i)
        toolkit::WriteAt(ChoiceText(*ChoiceAt(field.choices, i), textWidth), 3, i, Attr(kChoicesText));
    // A text field has no number to read, so its list opens on the first choice that is 0 or more.
    const std::int16_t current = IsTextKind(field.kind) ? 0 : *field.number;
    int j = FirstHighlight(field.choices, k, current);
    // Opening, the list says what it sets, its value now and how many it offers.
    std::string heading = std::string(kOperationNames[op - 1]) + ", " + kSettingNames[s - 1] + ", now " +
                          ValueInWords(*ChoiceAt(field.choices, j)) + ", pick from " + std::to_string(k) + ": ";

    std::uint8_t key = 0;
    while (key != pc::kbd::kEnter && key != pc::kbd::kEsc) {
        toolkit::WriteAt(ChoiceText(*ChoiceAt(field.choices, j), textWidth), 3, j, Attr(kChoicesHighlighter));
        // The heading and the function keys are spoken on the first pass only; emptying the
        // heading leaves just the choice and its place for later moves.
        std::string words = heading + toolkit::PlaceInWords(ValueInWords(*ChoiceAt(field.choices, j)), j, k);
        if (!heading.empty()) words += "\n" + toolkit::FunctionBarInWords();
        pc::Announce(words);
        heading.clear();
        pc::kbd::DiscardKeys();
        key = pc::kbd::ReadKey();
        // An ordinary key other than Enter or Esc moves nothing and only has the current choice
        // drawn and spoken again. From here on the key was 0, so the next read is a scan code.
        if (key != 0) continue;
        toolkit::WriteAt(ChoiceText(*ChoiceAt(field.choices, j), textWidth), 3, j, Attr(kChoicesText));
        const std::uint8_t scan = pc::kbd::ReadKey();
        if (IsNavigationKey(scan)) {
            // Left and Right keep the place. Up from the first choice gives 0 and Down from the
            // last gives k + 1; the two tests below wrap these round.
            j = MapNavigationKey(scan, static_cast<std::int16_t>(j - 1), static_cast<std::int16_t>(j),
                                 static_cast<std::int16_t>(j + 1), static_cast<std::int16_t>(j), 1,
                                 static_cast<std::int16_t>(k));
        } else if (scan == pc::kbd::kF1) {
            ShowEditorHelp(PickListHelpEntry(op, s));
        }
        if (j < 1) j = k;
        if (j > k) j = 1;
    }
    toolkit::CloseWindow();

    if (key == pc::kbd::kEnter) {
        const Choice& chosen = *ChoiceAt(field.choices, j);
        if (IsTextKind(field.kind)) {
            // A text field takes the text the list shows for the choice.
            *field.text = IsTextKind(chosen.kind) ? chosen.label : std::to_string(chosen.number);
        } else {
            *field.number = chosen.value;
        }
    }
}

// Returns only F10 (keep) or Esc (forget), and leaves the storing to RunEditScreen.
std::uint8_t NavigateFields(const EditFields& fields) {
    int n = 1;
    // The screen's heading is said with the first field the highlighter is on.
    std::string heading = "Edit Student Profile for " + workingRecord.name + ": ";
    for (;;) {
        toolkit::ShowStatusBar("Esc-Forget Changes  F10-Keep Changes  Enter-Change Value  C-Colors  F1-Help",
                               Attr(kFunctionBar));
        ShowField(*fields[n - 1], Attr(kWorkHighlighter));
        // After a pick list or a window closes too: the field with the focus, and its value now.
        std::string words = heading + FieldInWords(*fields[n - 1], n);
        if (!heading.empty()) words += "\n" + toolkit::FunctionBarInWords();
        pc::Announce(words);
        heading.clear();
        pc::kbd::DiscardKeys();
        std::uint8_t key = pc::kbd::ReadKey();
        // Keys without a meaning here are read past silently, so the field is not announced again
        // for each of them.
        while (key != pc::kbd::kEnter && key != pc::kbd::kEsc && key != 'C' && key != 'c' && key != 0) {
            key = pc::kbd::ReadKey();
        }
        if (key == 0) {
            // The highlight is taken off before the scan code is acted on, because n may change;
            // the top of the loop highlights whichever field is then current.
            ShowField(*fields[n - 1], Attr(kWorkInput));
            const std::uint8_t scan = pc::kbd::ReadKey();
            if (scan == pc::kbd::kF10) return pc::kbd::kF10;
            if (scan == pc::kbd::kF1) {
                ShowEditorHelp(303);
            } else if (IsNavigationKey(scan)) {
                n = NextField(n, scan);
            }
        } else if (key == pc::kbd::kEnter) {
            RunPickList(*fields[n - 1], OperationOf(n), SettingOf(n));
        } else if (key == pc::kbd::kEsc) {
            return pc::kbd::kEsc;
        } else {
            EditPupilColours();
        }
    }
}

void RunEditScreen() {
    toolkit::OpenWindow(6, 5, 75, 20, " Edit Student Profile ", toolkit::kBlockFrame, Attr(kWorkFrame));
    toolkit::ClearWindow(Attr(kWorkText));
    EditFields fields{};
    // The descriptors have no owner that frees them, so anything thrown while editing passes
    // through the catch, which releases them and throws on. Only the normal way out closes the
    // window.
    try {
        BuildEditFields(fields);
        DrawEditScreen(fields);
        // After Esc the edits remain in workingRecord but never reach the roster. With F10 the
        // ranges are ordered before the record is stored, and a full list is reported to the
        // teacher.
        if (NavigateFields(fields) == pc::kbd::kF10) {
            OrderRanges(workingRecord.profile);
            if (!StoreWorkingRecord()) {
                ShowWarning("The list is full: 200 students", "This student was NOT added");
            }
        }
    } catch (...) {
        ReleaseEditFields(fields);
        throw;
    }
    ReleaseEditFields(fields);
    toolkit::CloseWindow();
}

}  // namespace setup
