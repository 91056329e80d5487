/*
 * Checks the help window against small help files written for the purpose, then against the help
 * file that ships with the programs. Most tests go through Show, which writes the file, opens one
 * entry over a filled screen, and hands back the screen recorded while the window waited, after
 * checking that closing it restored everything. Entry surrounds the wanted text with neighbouring
 * entries, so reading too far shows up. The last part reads the shipped file's headers separately,
 * draws each listed entry, finds its frame on the screen and checks position, size, overlap and
 * the alignment of key tables.
 */
#include "toolkit/help_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "machine.h"
#include "toolkit/text_format.h"

namespace {

using toolkit_test::Capture;
using toolkit_test::FillScreen;
using toolkit_test::Machine;
using toolkit_test::Screen;
using toolkit_test::TempDir;

// Text and frame get different colours, so a cell drawn with the wrong one of the two is caught.
constexpr toolkit::AttributeWord kText = 0x1E;
constexpr toolkit::AttributeWord kFrame = 0x4F;

struct Rect {
    int left, top, right, bottom;
};

// Shows entry `entry` of "numbo.hlp" (if `lines` is given) and returns the
// screen while the window waits for its key.
Screen Show(const TempDir& dir, const std::vector<std::string>* lines, std::int16_t entry = 101,
            const std::string& fileName = "numbo.hlp") {
    // A null lines leaves the folder as it is, which is how the case without a file is run.
    if (lines != nullptr) dir.WriteLines("numbo.hlp", *lines);
    Machine machine("key Space");
    FillScreen();
    const Screen before = Capture();
    toolkit::ShowHelp(fileName, entry, kText, kFrame);
    const Screen after = Capture();
    // These are EXPECT checks because ASSERT can be used just in functions that return void.
    EXPECT_TRUE(after.cells == before.cells) << "screen not restored";
    EXPECT_EQ(toolkit::OpenWindowCount(), 0);
    EXPECT_EQ(machine.Waits().size(), 1u);
    // With no wait recorded there is nothing to index, so the earlier screen is returned and the
    // caller's checks fail in the ordinary way.
    return machine.Waits().empty() ? before : machine.Waits()[0];
}

void ExpectFrame(const Screen& s, const Rect& r, const std::string& label) {
    EXPECT_EQ(s.Char(r.left, r.top), 0xC9) << label;
    EXPECT_EQ(s.Char(r.right, r.top), 0xBB) << label;
    EXPECT_EQ(s.Char(r.left, r.bottom), 0xC8) << label;
    EXPECT_EQ(s.Char(r.right, r.bottom), 0xBC) << label;
    EXPECT_EQ(s.Attr(r.left, r.top), kFrame) << label;
    // Nothing of the window beyond its corners.
    if (r.right < 80) {
        EXPECT_NE(s.Char(r.right + 1, r.top), 0xCD) << label;
    }
    if (r.bottom < 25) {
        EXPECT_NE(s.Char(r.left, r.bottom + 1), 0xBA) << label;
    }
}

std::vector<std::string> Entry(const std::string& header, const std::vector<std::string>& text) {
    // The wanted entry stands between 100 and 102: the viewer has to pass over a leading text line
    // and another entry, and stop at the next header.
    std::vector<std::string> lines{"Numbo help", ".100,1,1", "Other entry", header};
    lines.insert(lines.end(), text.begin(), text.end());
    lines.push_back(".102,1,1");
    lines.push_back("Next entry");
    return lines;
}

// The longest line is 40 characters, so the window is 40 + 4 = 44 columns wide and 3 + 2 = 5 rows
// high. Asked for column 70, it moves left until its right edge is at 79, which gives 79 - 44 + 1
// = 36. Row 32767 likewise becomes 20, with the bottom at 24, and zero or negative positions
// become 1. Blanks before a number and a plus sign are accepted.
TEST(ShowHelp, PlacesTheWindowWhereTheHeaderSaysWithinTheScreen) {
    const std::vector<std::string> text{"First line of help", std::string(40, 'w'), "Third"};
    const struct {
        std::string header;
        Rect rect;
    } cases[] = {
        {".101,70,20", {36, 20, 79, 24}},       {".101,10,5", {10, 5, 53, 9}}, {".  101,10,5", {10, 5, 53, 9}},
        {".101,+10,  5", {10, 5, 53, 9}},       {".101,0,0", {1, 1, 44, 5}},   {".101,-7,-300", {1, 1, 44, 5}},
        {".101,32767,32767", {36, 20, 79, 24}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::vector<std::string> lines = Entry(c.header, text);
        const Screen s = Show(dir, &lines);
        ExpectFrame(s, c.rect, c.header);
        for (int i = 0; i < 3; ++i) {
            // Text starts two columns in from the frame's left edge and one row below its top.
            // Padding to 40 also checks that short lines are blank up to the width of the longest.
            EXPECT_EQ(s.Text(c.rect.left + 2, c.rect.top + 1 + i, 40),
                      toolkit::PadText(text[static_cast<std::size_t>(i)], 40, 'L'))
                << c.header;
        }
        EXPECT_EQ(s.Attr(c.rect.left + 2, c.rect.top + 1), kText) << c.header;
        // The blank column inside the frame is cleared to the background.
        EXPECT_EQ(s.Char(c.rect.left + 1, c.rect.top + 1), ' ') << c.header;
        // 0x11 is the background of kText (0x1E) used for both halves of the attribute.
        EXPECT_EQ(s.Attr(c.rect.left + 1, c.rect.top + 1), 0x11) << c.header;
        EXPECT_EQ(s.Text(c.rect.left + 8, c.rect.top, 27), " Press Any Key to Continue ") << c.header;
    }
}

// The position of the warning depends on how far the header could be read. Without a file, an
// entry or both coordinates it stands at 6,8. A bad column gives column 1 and leaves row 8, even
// though the header names row 5; a bad row keeps the header's column 10 and gives row 1. The
// window is 54 columns wide, with 6 rows when three lines follow the warning line and 7 when four
// do.
TEST(ShowHelp, WarnsAboutMissingFilesEntriesAndBadPositions) {
    const std::vector<std::string> text{"Some help"};
    const std::string notFound = toolkit::PadText("Not Found", 30, 'C');
    const std::string badCoord = toolkit::PadText("Bad X and Y coord", 30, 'C');
    const std::string entryLine = toolkit::PadText("Help Text Entry", 30, 'C');
    // Centred with at most 12 blanks a side: 27 characters.
    const std::string number = toolkit::NumberText(101, 30, 'C');
    EXPECT_EQ(number, std::string(12, ' ') + "101" + std::string(12, ' '));
    const std::string in = toolkit::PadText("in numbo.hlp", 30, 'C');
    const struct {
        const char* label;
        bool file;
        std::string header;
        Rect rect;
        std::vector<std::string> shown;
    } cases[] = {
        {"no file",
         false,
         "",
         {6, 8, 59, 13},
         {toolkit::PadText("Help Text File", 30, 'C'), toolkit::PadText("numbo.hlp", 30, 'C'), notFound}},
        {"no entry", true, ".1010,10,5", {6, 8, 59, 14}, {entryLine, number, notFound, in}},
        {"blank before comma", true, ".101 ,10,5", {6, 8, 59, 14}, {entryLine, number, notFound, in}},
        {"no coordinates", true, ".101", {6, 8, 59, 14}, {entryLine, number, badCoord, in}},
        {"one coordinate", true, ".101,10", {6, 8, 59, 14}, {entryLine, number, badCoord, in}},
        {"bad column", true, ".101,x,5", {1, 8, 54, 14}, {entryLine, number, badCoord, in}},
        {"column too big", true, ".101,70000,5", {1, 8, 54, 14}, {entryLine, number, badCoord, in}},
        {"bad row", true, ".101,10,y", {10, 1, 63, 7}, {entryLine, number, badCoord, in}},
        {"blank after row", true, ".101,10,4 ", {10, 1, 63, 7}, {entryLine, number, badCoord, in}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::vector<std::string> lines = Entry(c.header, text);
        // Removing a file that is not there is no error, so this works for the first case too,
        // where none has been written yet.
        if (!c.file) std::filesystem::remove("numbo.hlp");
        const Screen s = Show(dir, c.file ? &lines : nullptr);
        ExpectFrame(s, c.rect, c.label);
        EXPECT_EQ(s.Text(c.rect.left + 2, c.rect.top + 1, 30), toolkit::PadText("**  WARNING  **", 30, 'C'))
            << c.label;
        // The first row inside the frame is the warning line, so the expected lines start two rows
        // below the top.
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            // Padding to 30 matters for the number line, which is just 27 characters long.
            EXPECT_EQ(s.Text(c.rect.left + 2, c.rect.top + 2 + static_cast<int>(i), 30),
                      toolkit::PadText(c.shown[i], 30, 'L'))
                << c.label;
        }
    }
}

TEST(ShowHelp, FindsTheFileWhateverTheCaseOfItsName) {
    TempDir dir;
    const std::vector<std::string> lines = Entry(".101,10,5", {"Found me"});
    // The file on disk is numbo.hlp, so on a file system that tells upper from lower case the name
    // asked for matches no file directly.
    const Screen s = Show(dir, &lines, 101, "NUMBO.Hlp");
    EXPECT_EQ(s.Text(12, 6, 8), "Found me");
}

// The second header has another position as well as another text, so the frame corner and the line
// both show which entry was used.
TEST(ShowHelp, FirstOfTwoEqualHeadersCounts) {
    TempDir dir;
    const std::vector<std::string> lines{".101,10,5", "first", ".101,30,12", "second"};
    const Screen s = Show(dir, &lines);
    EXPECT_EQ(s.Char(10, 5), 0xC9);
    EXPECT_EQ(s.Text(12, 6, 6), "first ");
}

// With no text the window is 0 + 4 columns by 0 + 2 rows, just a top and a bottom border. The
// title is cut to the two cells between the corners, a blank and the P. The two files cover an
// entry ended by the next header and one ended by the end of the file.
TEST(ShowHelp, EmptyEntryGivesTheSmallestWindow) {
    TempDir dir;
    const std::vector<std::vector<std::string>> files{{".101,10,5", ".102,1,1", "x"}, {"text", ".101,10,5"}};
    for (const auto& lines : files) {
        const Screen s = Show(dir, &lines);
        EXPECT_EQ(s.Text(10, 5, 4), "\xC9 P\xBB");
        EXPECT_EQ(s.Text(10, 6, 4), "\xC8\xCD\xCD\xBC");
        EXPECT_NE(s.Char(10, 7), 0xBA);
    }
}

// An empty line takes up a row of its own: the text stands on rows 6 to 8 and the frame closes on
// row 9.
TEST(ShowHelp, EmptyLinesStayEmpty) {
    TempDir dir;
    const std::vector<std::string> lines = Entry(".101,10,5", {"one", "", "three"});
    const Screen s = Show(dir, &lines);
    EXPECT_EQ(s.Text(10, 5, 1), "\xC9");
    EXPECT_EQ(s.Text(12, 6, 5), "one  ");
    EXPECT_EQ(s.Text(11, 7, 6), "      ");
    EXPECT_EQ(s.Text(12, 8, 5), "three");
    EXPECT_EQ(s.Char(10, 9), 0xC8);
}

// 24 lines need 26 rows, one more than the screen has, so the window moves up from row 5 to row 1
// and the last line is dropped.
TEST(ShowHelp, LongEntriesAreCutToTheScreen) {
    TempDir dir;
    std::vector<std::string> text;
    for (int i = 1; i <= 24; ++i) text.push_back("Line " + std::to_string(i));
    std::vector<std::string> lines = Entry(".101,10,5", text);
    Screen s = Show(dir, &lines);
    // 24 lines: rows 1 to 25 with the first 23 lines.
    EXPECT_EQ(s.Char(10, 1), 0xC9);
    EXPECT_EQ(s.Char(10, 25), 0xC8);
    EXPECT_EQ(s.Text(12, 2, 7), "Line 1 ");
    EXPECT_EQ(s.Text(12, 24, 7), "Line 23");

    // A line of 90 characters: columns 1 to 80, every line cut to 76.
    std::string wide;
    // Repeating digits make the place of the cut visible: the last character shown is the 76th, a
    // 5.
    for (int i = 0; i < 90; ++i) wide.push_back(static_cast<char>('0' + i % 10));
    lines = Entry(".101,10,5", {wide, "short"});
    s = Show(dir, &lines);
    EXPECT_EQ(s.Char(1, 5), 0xC9);
    EXPECT_EQ(s.Char(80, 5), 0xBB);
    EXPECT_EQ(s.Text(3, 6, 76), wide.substr(0, 76));
    // Four columns go to the frame and the blanks inside it, 80 - 4 = 76, so column 79 stays blank
    // and 80 holds the frame.
    EXPECT_EQ(s.Char(79, 6), ' ');
    EXPECT_EQ(s.Char(80, 6), 0xBA);
    EXPECT_EQ(s.Text(3, 7, 6), "short ");
}

// F1 stands for no character, so closing on it must not leave a part of the key behind, nor the
// letters typed ahead. The window, cursor and attribute are set to unusual values first, to show
// that they come back and are not just reset.
TEST(ShowHelp, ExtendedKeyClosesAndLeavesNothingWaiting) {
    TempDir dir;
    dir.WriteLines("numbo.hlp", Entry(".101,10,5", {"help"}));
    Machine machine("key F1\nahead type xyz");
    pc::text::SetWindow(3, 4, 50, 20);
    pc::text::GotoXY(5, 6);
    pc::text::SetAttr(0x2B);
    const Screen before = Capture();
    toolkit::ShowHelp("numbo.hlp", 101, kText, kFrame);
    const Screen after = Capture();
    EXPECT_TRUE(pc::kbd::BufferEmpty());
    EXPECT_TRUE(after.cells == before.cells);
    EXPECT_TRUE(toolkit_test::SameWindow(after.window, before.window));
    EXPECT_EQ(after.cursorX, 5);
    EXPECT_EQ(after.cursorY, 6);
    EXPECT_EQ(after.attr, 0x2B);
}

// Asking twice for a missing entry shows that the warning does not depend on being the first, and
// the third call that a found entry still opens normally afterwards.
TEST(ShowHelp, MissingEntryWarnsEveryTime) {
    TempDir dir;
    dir.WriteLines("numbo.hlp", Entry(".101,10,5", {"help"}));
    Machine machine("key Space\nkey Space\nkey Space");
    for (int i = 0; i < 2; ++i) toolkit::ShowHelp("numbo.hlp", 55, kText, kFrame);
    toolkit::ShowHelp("numbo.hlp", 101, kText, kFrame);
    const auto& waits = machine.Waits();
    ASSERT_EQ(waits.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        // The warning window starts at 6,8, so its text starts in column 8 and the entry number is
        // on row 11, the third line. 12 blanks, two digits and 16 blanks make up the 30 characters
        // read.
        EXPECT_EQ(waits[static_cast<std::size_t>(i)].Text(8, 11, 30),
                  std::string(12, ' ') + "55" + std::string(16, ' '));
    }
    EXPECT_EQ(waits[2].Text(12, 6, 4), "help");
}

// The help file that ships with the programs: every entry the programs ask
// for is shown whole, at the position its header names, beside what it
// explains (the screen parts that must stay in sight while it is open), and
// the columns of its key tables line up.
std::map<int, std::pair<int, int>> ShippedHeaderPositions(const std::filesystem::path& file) {
    std::map<int, std::pair<int, int>> positions;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        int number = 0, column = 0, row = 0;
        // Text lines and headers without both coordinates convert fewer than three numbers and are
        // passed over.
        if (std::sscanf(line.c_str(), ".%d,%d,%d", &number, &column, &row) == 3) {
            // emplace keeps the first of two equal numbers, the same choice the viewer is tested
            // for above.
            positions.emplace(number, std::make_pair(column, row));
        }
    }
    return positions;
}

// Start columns (from 1) of the cells of a text line: runs of two or more
// blanks separate the cells.
std::vector<int> CellColumns(const std::string& line) {
    std::vector<int> columns;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A single blank belongs to the cell, so "F1  Help me" has cells at columns 1 and 5 and
        // none at "me". The test for i == 1 lets a line with one leading blank start a cell in
        // column 2, without looking before the start of the string.
        const bool startsCell = line[i] != ' ' && (i == 0 || (line[i - 1] == ' ' && (i == 1 || line[i - 2] == ' ')));
        if (startsCell) columns.push_back(static_cast<int>(i) + 1);
    }
    return columns;
}

// Lines of a key table are lines of several cells or lines starting with
// blanks, next to each other. Every cell but a line's first must start in a
// column where a cell of another line of the same table starts.
std::vector<std::string> MisalignedTableLines(const std::vector<std::string>& lines) {
    std::vector<std::string> misaligned;
    auto inTable = [](const std::string& line) {
        // A line with a blank first cell, such as a continued description, has one cell at most
        // times, so its two leading blanks mark it as part of the table.
        return CellColumns(line).size() >= 2 || (line.size() >= 2 && line[0] == ' ' && line[1] == ' ');
    };
    for (std::size_t first = 0; first < lines.size();) {
        std::size_t last = first;
        while (last < lines.size() && inTable(lines[last])) ++last;
        // A table of one line has nothing to line up with and is passed over.
        for (std::size_t i = first; last - first >= 2 && i < last; ++i) {
            const std::vector<int> cells = CellColumns(lines[i]);
            // Starts at 1 because a line's first cell may stand anywhere. "F1   Help" and "Esc
            // Quit" agree on column 6; with one more blank before Quit it would start in 7, and
            // both lines would be reported.
            for (std::size_t c = 1; c < cells.size(); ++c) {
                bool shared = false;
                for (std::size_t j = first; j < last && !shared; ++j) {
                    const std::vector<int> other = CellColumns(lines[j]);
                    shared = j != i && std::find(other.begin(), other.end(), cells[c]) != other.end();
                }
                if (!shared) {
                    misaligned.push_back(lines[i]);
                    // One stray cell is enough, so a line is reported once however many of its
                    // cells are out of place.
                    break;
                }
            }
        }
        // When first is not a table line, last has not moved, and the + 1 keeps the loop going
        // forward.
        first = std::max(last, first + 1);
    }
    return misaligned;
}

TEST(HelpFile, EveryEntryIsShownWholeBesideWhatItExplainsWithItsColumnsInLine) {
    const std::filesystem::path source = std::filesystem::path(NUMBO_SOURCE_DIR) / "data" / "numbo.hlp";
    // Screen parts (as the screens draw them) that each entry must leave in sight.
    const Rect kPickTotal{50, 3, 61, 21}, kPickOrder{50, 6, 74, 15}, kPickTimer{46, 3, 56, 22},
        kPickSound{54, 5, 74, 16}, kPickRange1{14, 3, 26, 20}, kPickRange2{22, 3, 34, 20};
    const struct {
        std::int16_t entry;
        std::vector<Rect> explained;
    } cases[] = {
        {100, {{33, 14, 50, 14}, {31, 17, 51, 17}}},  // "What is Your Name?" and the name field
        {101, {{3, 13, 78, 23}, {8, 10, 71, 16}}},    // the menu's lower window; the zero-total refusal
        {300, {}},
        {301, {{58, 3, 80, 24}}},   // the student list
        {302, {{15, 10, 57, 18}}},  // the delete dialog
        {303, {{7, 9, 74, 17}}},    // the grid of settings
        {305, {{15, 10, 57, 18}}},  // the add dialog
        {313, {kPickTotal}},
        {314, {kPickOrder}},
        {315, {kPickTimer}},
        {316, {kPickSound}},
        {331, {kPickRange1}},
        {332, {kPickRange1}},
        {333, {kPickRange1}},
        {334, {kPickRange1}},
        {341, {kPickRange2}},
        {342, {kPickRange2}},
        {343, {kPickRange2}},
        {344, {kPickRange2}},
        {401, {{3, 3, 30, 23}}},   // the element list
        {402, {{34, 2, 70, 23}}},  // the colour grid
    };
    // The positions come from the shipped file itself, so moving an entry there needs no change
    // here unless it then covers what it explains.
    const auto headers = ShippedHeaderPositions(source);
    TempDir dir;
    std::filesystem::copy_file(source, "numbo.hlp");
    for (const auto& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.entry));
        // A header missing from the file, or one without both coordinates, stops the whole test
        // here, before headers.at is reached.
        ASSERT_EQ(headers.count(c.entry), 1u);
        Machine machine("key Space");
        pc::text::SetMode(pc::text::kCO80);
        toolkit::ShowHelp("numbo.hlp", c.entry, 7, 7);
        ASSERT_EQ(machine.Waits().size(), 1u);
        const Screen& s = machine.Waits()[0];
        int left = 0, top = 0, right = 0, bottom = 0;
        for (int row = 1; row <= 25 && left == 0; ++row) {
            // The window's top left corner is the first 0xC9 met row by row. The inner loop stops
            // at it, and the outer one ends because left is no longer 0.
            for (int col = 1; col <= 80; ++col) {
                if (s.Char(col, row) == 0xC9) {
                    left = col;
                    top = row;
                    break;
                }
            }
        }
        ASSERT_NE(left, 0);
        // Follows the top border to its right corner. If there is none, right ends at 81 and the
        // check against 80 below fails; bottom works the same way, ending at 26.
        for (right = left; right <= 80 && s.Char(right, top) != 0xBB; ++right) {
        }
        for (bottom = top; bottom <= 25 && s.Char(left, bottom) != 0xC8; ++bottom) {
        }
        EXPECT_NE(s.Text(left + 2, top + 1, 9), "**  WARNI");
        // Where the header says, and nothing cut off: a window that had to be
        // moved or cut would start elsewhere or reach the screen's last
        // column or row.
        EXPECT_EQ(std::make_pair(left, top), headers.at(c.entry));
        EXPECT_LT(right, 80);
        EXPECT_LT(bottom, 25);
        for (const Rect& r : c.explained) {
            // Edges count as part of both rectangles, so windows sharing a single column or row
            // overlap. Beside the element list, which ends in column 30, a help window may start
            // at 31 at the earliest.
            const bool overlaps = left <= r.right && right >= r.left && top <= r.bottom && bottom >= r.top;
            EXPECT_FALSE(overlaps) << "window " << left << "," << top << "-" << right << "," << bottom << " covers "
                                   << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
        }
        std::vector<std::string> lines;
        for (int row = top + 1; row < bottom; ++row) {
            // Reads the text without the frame and the blank column on either side: for a window
            // from 10 to 53 that is 40 characters from column 12.
            std::string line = s.Text(left + 2, row, right - left - 3);
            // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole line is
            // erased. Left as blanks, it would pass for a table line and join two separate tables.
            line.erase(line.find_last_not_of(' ') + 1);
            lines.push_back(line);
        }
        for (const std::string& line : MisalignedTableLines(lines)) ADD_FAILURE() << "out of line: " << line;
    }
}

}  // namespace
