// Help files nobody should have written, shown with F1 on the drill's sign-on
// and menu and on the editor's start-up, student list, edit screen and pick
// list. Every one must show a window (the entry or a warning), close it on a
// key and give back the very screen it covered; nothing may crash, hang or
// trip a sanitizer.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hostile_room.h"
#include "tests/support/records.h"

namespace {

using hostile::EndedWith;
using hostile::Room;
using testsupport::Pupil;
using testsupport::RosterBytes;
namespace fs = std::filesystem;

// The entries the two scripts below ask for.
const int kEntries[] = {100, 101, 300, 301, 303, 331};

// One entry per number: `header(number)` and then `text`.
std::string EveryEntry(const std::function<std::string(int)>& header, const std::string& text) {
    // The text must bring its own line end, or the next header would not start a line. With an
    // empty text the headers follow each other directly.
    std::string file;
    for (int n : kEntries) file += header(n) + "\r\n" + text;
    return file;
}

// Header(100, ",5,5") gives ".100,5,5"; empty coordinates leave just ".100". The line end is added
// by the caller.
std::string Header(int n, const std::string& coordinates) { return "." + std::to_string(n) + coordinates; }

std::string Lines(int count, const std::string& line) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += line + std::to_string(i) + "\r\n";
    return text;
}

// Each entry number with its own header, in entry order.
std::string OwnHeaders(const std::vector<std::string>& headers, const std::string& text) {
    std::string file;
    for (const std::string& h : headers) file += h + "\r\n" + text;
    return file;
}

// A linear congruential generator with a fixed seed, so a failing case gets the same bytes on
// every run. The unsigned arithmetic wraps by definition. Bits 16 to 23 are taken because the
// lowest bits of such a generator repeat after short periods: the low byte comes round every 256
// steps.
std::string Binary(std::size_t size, unsigned seed) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes += static_cast<char>(seed >> 16);
    }
    return bytes;
}

// What stands under the name numbo.hlp when the program starts.
enum class Entry { File, Directory, Pipe };

// One hostile help file. The bytes are written only for Entry::File; for a directory or a pipe
// they are ignored.
struct Case {
    std::string what;
    std::string bytes;
    Entry entry = Entry::File;
};

// Test names in listings show the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Each case's name must stay unique once its punctuation is replaced, since the test names are
// made from it. Strings with NUL bytes inside are built with an explicit length, or they would end
// at the first NUL. The numbers beyond 16 bits are picked to land on real entries if they wrap:
// 65636 - 65536 = 100, -65435 + 65536 = 101, and 4294967396 - 4294967296 = 100.
std::vector<Case> Cases() {
    const std::string text = "Some help.\r\n";
    // The inner lambda keeps its own copy of the coordinates, because it is called after this one
    // has returned.
    auto at = [](const std::string& coordinates) { return [coordinates](int n) { return Header(n, coordinates); }; };
    return {
        {"empty file", ""},
        {"no header", Lines(40, "Text without any entry header ")},
        {"header-only entries", EveryEntry(at(",5,5"), "")},
        {"header-only entries without coordinates", EveryEntry(at(""), "")},
        {"a lone full stop", ".\r\n" + text},
        {"coordinates that do not read",
         OwnHeaders({".100,x,5", ".101,5,y", ".300", ".301,5", ".303,,", ".331,5,5x"}, text)},
        {"more coordinate faults",
         OwnHeaders({".100,,,", ".101, ,", ".300,5,5,5", ".301,0x10,3", ".303,5.5,3", ".331,\t5,5"}, text)},
        {"numbers with blanks and signs",
         OwnHeaders({".  100,  5,  7", ". 101 ,5,5", ".+300,+3,+4", ".301,-5,-7", ".303, 5 , 7 ", ".331,- 5,5"},
                    text)},
        {"signs alone and double signs",
         OwnHeaders({".-,1,1", ".+,1,1", ".100,--5,5", ".101,+-5,5", ".300,-,-"}, text)},
        {"zero coordinates", EveryEntry(at(",0,0"), text)},
        {"huge coordinates", EveryEntry(at(",32767,32767"), text)},
        {"coordinates beyond 16 bits", EveryEntry(at(",99999,65536"), text)},
        {"most negative coordinates", EveryEntry(at(",-32768,-32768"), text)},
        {"numbers beyond 16 bits", OwnHeaders({".65636,5,5", ".-65435,5,5", ".4294967396,5,5"}, text)},
        {"300-character lines", EveryEntry(at(",3,3"), Lines(5, std::string(300, 'W')))},
        {"a 300-character header", EveryEntry(at("," + std::string(150, '1') + "," + std::string(150, '2')), text)},
        {"30-line entries", EveryEntry(at(",3,3"), Lines(30, "Line "))},
        {"30 lines of 300 characters", EveryEntry(at(",1,1"), Lines(30, std::string(300, 'Z')))},
        {"300 lines", EveryEntry(at(",10,10"), Lines(300, "Line "))},
        {"empty lines only", EveryEntry(at(",10,10"), std::string(40, '\r') + std::string(40, '\n'))},
        {"binary bytes", Binary(20000, 7)},
        {"binary text in every entry", EveryEntry(at(",4,4"), Binary(3000, 11) + "\r\n")},
        {"binary bytes in the header",
         EveryEntry([](int n) { return Header(n, std::string(",5,5\x00\xFF\x1A", 7)); }, text)},
        {"NUL and control bytes in lines", EveryEntry(at(",4,4"), std::string("\0\x01\x07\x08\x09\x1A\x1B\x7F", 8) +
                                                                      "\r\n" + std::string(80, '\0') + "\r\n")},
        {"LF and CR line ends", ".100,5,5\nLF line\n.101,5,5\rCR line\r.300,5,5\n\r.301,5,5\r\n.303,5,5\n.331,5,5"},
        {"no final line end", EveryEntry(at(",5,5"), text) + ".331,5,5\r\nlast line without an end"},
        {"a header as the last line without an end", text + ".100,5,5\r\n" + text + ".101,6,6"},
        {"entries after a megabyte of junk", std::string(1 << 20, 'j') + "\r\n" + EveryEntry(at(",5,5"), text)},
        {"a directory named numbo.hlp", "", Entry::Directory},
        {"a named pipe named numbo.hlp", "", Entry::Pipe},
    };
}

// Each F1 is bracketed by snapshots of the screen before and after it.
const char kDrillScript[] = "snap before-100\nkey F1\nsnap help-100\nkey Enter\nsnap after-100\n"
                            "type anna\nkey Enter\n"
                            "snap before-101\nkey F1\nsnap help-101\nkey Enter\nsnap after-101\n"
                            "key Esc\n";

// Entry 300 has no F1 and no before or after snapshot: its window is expected to be up as soon as
// the editor starts, so there is no uncovered screen to compare it with. The first Enter closes
// it, and the later entries follow the same pattern as in the drill script.
const char kSetupScript[] = "snap help-300\nkey Enter\n"
                            "snap before-301\nkey F1\nsnap help-301\nkey Enter\nsnap after-301\n"
                            "type e\n"
                            "snap before-303\nkey F1\nsnap help-303\nkey Enter\nsnap after-303\n"
                            "key Enter\n"
                            "snap before-331\nkey F1\nsnap help-331\nkey Enter\nsnap after-331\n"
                            "key Esc\nkey Esc\nkey Esc\n";

void Prepare(Room& room, const Case& c) {
    // The name has to be free first, since mkfifo fails on a name that exists. Removing a file
    // that is not there is no error.
    fs::remove(room.Path("numbo.hlp"));
    switch (c.entry) {
        case Entry::File: room.WriteFile("numbo.hlp", c.bytes); break;
        case Entry::Directory: fs::create_directory(room.Path("numbo.hlp")); break;
        // Nobody ever writes to this pipe, so a program that opened it for reading in the ordinary
        // blocking way would wait until the run's real-time limit kills it, which EndedWith
        // reports as hung.
        case Entry::Pipe: ASSERT_EQ(mkfifo(room.Path("numbo.hlp").c_str(), 0644), 0); break;
    }
    // The list holds the one pupil whose name the drill script types to get from the sign-on to
    // the menu.
    room.WriteFile("numbo.cfg", RosterBytes({Pupil("ANNA")}));
}

// The help window covered the screen and then gave every cell back.
void ExpectShownAndRestored(const Room& room, int entry) {
    SCOPED_TRACE("entry " + std::to_string(entry));
    const std::string n = std::to_string(entry);
    const std::string before = room.Snapshot("before-" + n);
    // Without this check, an empty snapshot before and an empty one after would count as a screen
    // given back.
    ASSERT_FALSE(before.empty());
    // Any difference will do, so a warning passes as well as the entry's own text.
    EXPECT_NE(room.Snapshot("help-" + n), before);
    EXPECT_EQ(room.Snapshot("after-" + n), before);
}

// Each case runs through both tests below, each time in a room of its own.
class HostileHelpFile : public ::testing::TestWithParam<Case> {};

// Entry 100 belongs to the sign-on and 101 to the menu. The exit code is asserted first, because
// snapshots from a run that crashed or hung would only add misleading failures.
TEST_P(HostileHelpFile, DrillShowsHelpOnSignOnAndMenu) {
    Room room;
    Prepare(room, GetParam());
    ASSERT_TRUE(EndedWith(room.Run("drill", kDrillScript), 0));
    for (int entry : {100, 101}) ExpectShownAndRestored(room, entry);
}

TEST_P(HostileHelpFile, SetupShowsHelpOnEveryScreen) {
    Room room;
    Prepare(room, GetParam());
    ASSERT_TRUE(EndedWith(room.Run("setup", kSetupScript), 0));
    // For entry 300 it can only be checked that a screen was there; the other three are compared
    // before, during and after.
    EXPECT_FALSE(room.Snapshot("help-300").empty());
    for (int entry : {301, 303, 331}) ExpectShownAndRestored(room, entry);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileHelpFile, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "300-character lines" becomes "300_character_lines". The cast
                             // matters because isalnum is undefined for negative char values.
                             std::string name;
                             for (char ch : info.param.what) {
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

}  // namespace
