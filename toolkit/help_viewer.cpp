// F1 help: finds a numbered entry in the help file and shows its text in a
// framed window at the position the entry's header names. A missing file, a
// missing entry or an unreadable position shows a short warning instead.
//
// Help file: lines ending in CR LF. An entry header is a line starting with a
// full stop: ".number,column,row". The text lines of an entry follow its
// header up to the next header or the end of the file.
#include "toolkit/help_viewer.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/keyboard.h"
#include "toolkit/text_format.h"
#include "toolkit/window_stack.h"

namespace toolkit {
namespace {

constexpr std::size_t kMaxLines = 25;       // lines kept of one entry
constexpr std::size_t kMaxLineLength = 80;  // characters kept of one line
constexpr std::int16_t kWarningWidth = 30;

bool IsEntryHeader(const std::string& line) { return !line.empty() && line[0] == '.'; }

// A whole number the way the help file writes it: blanks before it, an
// optional sign, digits and nothing after them. Values outside 16 bits do not
// read.
std::optional<std::int16_t> ReadWholeNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > 32768) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 32767) return std::nullopt;
    return static_cast<std::int16_t>(value);
}

// One call's view of the entry: where to put the window and what to show.
struct HelpEntry {
    bool found = false;
    std::int16_t column = 6;
    std::int16_t row = 8;
    std::int16_t longest = 50;
    std::int16_t lineCount = 0;
    std::vector<std::string> lines;  // at most kMaxLines, each cut to kMaxLineLength
};

// Reads up to the header of entry `number`. Returns the coordinate text
// (after the header's first comma) when the header has one.
std::optional<std::string> FindEntry(pc::files::TextFile& file, std::int16_t number, bool& found) {
    while (!found && !file.Eof()) {
        const std::string line = file.ReadLine();
        if (!IsEntryHeader(line)) continue;
        const std::string rest = line.substr(1);
        const std::size_t comma = rest.find(',');
        const std::string numberText = comma == std::string::npos ? rest : rest.substr(0, comma);
        const std::optional<std::int16_t> value = ReadWholeNumber(numberText);
        if (value && *value == number) {
            found = true;
            if (comma != std::string::npos) return rest.substr(comma + 1);
        }
    }
    return std::nullopt;
}

// Reads the entry's text lines up to the next header (consumed) or the end.
// Lines after the 25th can never be shown and are skipped entirely.
void ReadEntryText(pc::files::TextFile& file, HelpEntry& entry) {
    entry.lineCount = 0;
    entry.longest = 0;
    while (!file.Eof()) {
        std::string line = file.ReadLine();
        if (IsEntryHeader(line)) break;
        if (entry.lines.size() == kMaxLines) continue;
        ++entry.lineCount;
        entry.longest = MaxOf(entry.longest, static_cast<std::int16_t>(line.size()));
        if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
        entry.lines.push_back(std::move(line));
    }
}

void SetWarning(HelpEntry& entry, std::string_view fileName, std::int16_t number, bool fileOpen,
                const std::string& message) {
    const std::string name(fileName);
    entry.lines = {
        PadText("**  WARNING  **", kWarningWidth, 'C'),
        PadText(fileOpen ? "Help Text Entry" : "Help Text File", kWarningWidth, 'C'),
        fileOpen ? NumberText(number, kWarningWidth, 'C') : PadText(name, kWarningWidth, 'C'),
        message,
    };
    if (fileOpen) entry.lines.push_back(PadText("in " + name, kWarningWidth, 'C'));
    entry.lineCount = static_cast<std::int16_t>(entry.lines.size());
}

}  // namespace

void ShowHelp(std::string_view fileName, std::int16_t number, AttributeWord textAttribute,
              AttributeWord frameAttribute) {
    // The entry, its lines included, belongs to this call alone and is gone
    // when it returns.
    HelpEntry entry;
    pc::files::TextFile file;
    const bool fileOpen = file.TryOpenRead(fileName) == 0;

    std::optional<std::string> coordinates;
    if (fileOpen) coordinates = FindEntry(file, number, entry.found);

    std::string message = PadText("Not Found", kWarningWidth, 'C');
    if (entry.found) {
        message = PadText("Bad X and Y coord", kWarningWidth, 'C');
        entry.found = false;
        const std::size_t comma = coordinates ? coordinates->find(',') : std::string::npos;
        if (comma != std::string::npos) {
            const std::optional<std::int16_t> column = ReadWholeNumber(coordinates->substr(0, comma));
            entry.column = column.value_or(0);
            if (column) {
                const std::optional<std::int16_t> row = ReadWholeNumber(coordinates->substr(comma + 1));
                entry.row = row.value_or(0);
                entry.found = row.has_value();
            }
        }
    }

    if (entry.found) {
        ReadEntryText(file, entry);
    } else {
        SetWarning(entry, fileName, number, fileOpen, message);
    }
    if (fileOpen) file.Close();

    // Keep the window on the screen: it is longest + 4 columns wide and
    // lineCount + 2 rows high as far as the screen allows.
    const std::int16_t column = MaxOf(MinOf(entry.column, static_cast<std::int16_t>(76 - entry.longest)), 1);
    const std::int16_t row = MaxOf(MinOf(entry.row, static_cast<std::int16_t>(23 - entry.lineCount)), 1);
    const std::int16_t right = MinOf(static_cast<std::int16_t>(column + entry.longest + 3), 80);
    const std::int16_t bottom = MinOf(static_cast<std::int16_t>(row + entry.lineCount + 1), 25);

    OpenWindow(column, row, right, bottom, " Press Any Key to Continue ", kDoubleFrame, frameAttribute);
    ClearWindow(textAttribute);
    const std::int16_t shown = MinOf(static_cast<std::int16_t>(bottom - row - 1), entry.lineCount);
    for (std::int16_t i = 1; i <= shown; ++i) {
        WriteAt(PadText(entry.lines[static_cast<std::size_t>(i - 1)], static_cast<std::int16_t>(right - column - 3),
                        'L'),
                2, i, textAttribute);
    }

    pc::kbd::ReadKey();
    CloseWindow();
    pc::kbd::DiscardKeys();
}

}  // namespace toolkit
