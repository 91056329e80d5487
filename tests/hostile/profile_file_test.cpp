// "numbo.cfg" files the editor never wrote, run through both programs: the
// drill signs a pupil on and runs every drill; the editor loads the list,
// edits the first student through pick lists and the colour editor, adds a
// student and saves. Each program must go on with the decided behaviour or
// end with its run-time error; nothing may crash, hang, trip a sanitizer or
// write more than 200 records.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hostile_room.h"
#include "profile/drill_colours.h"
#include "profile/student_record.h"
#include "tests/support/records.h"

namespace {

using hostile::EndedWith;
using hostile::Room;
using testsupport::Pupil;
using testsupport::RosterBytes;
namespace fs = std::filesystem;

constexpr std::size_t kRecord = profile::kRecordSize;

const char* const kDrillNames[7] = {"Addition",      "Subtraction",    "Multiplication", "Division",
                                    "Add/Sub Mixed", "Mult/Div Mixed", "All Mixed Up"};

std::string Bytes(const profile::StudentRecord& record) { return RosterBytes({record}); }

profile::StudentRecord Anna() { return Pupil("ANNA"); }

// ANNA with every one of the 32 settings at `value`.
std::string EverySettingAt(std::int16_t value) {
    auto anna = Anna();
    for (auto& op : anna.profile) {
        for (int j = 1; j <= 8; ++j) profile::Setting(op, j) = value;
    }
    return Bytes(anna);
}

// ANNA with one setting of every operation at `value`.
std::string SettingAt(int j, std::int16_t value) {
    auto anna = Anna();
    for (auto& op : anna.profile) profile::Setting(op, j) = value;
    return Bytes(anna);
}

std::string Totals(std::int16_t add, std::int16_t sub, std::int16_t mul, std::int16_t div) {
    auto anna = Anna();
    anna.profile[0].total = add;
    anna.profile[1].total = sub;
    anna.profile[2].total = mul;
    anna.profile[3].total = div;
    return Bytes(anna);
}

// A record whose name length byte and name bytes are given as they stand.
std::string RawName(std::uint8_t length, const std::string& nameBytes) {
    std::string bytes = Bytes(Anna());
    bytes[0] = static_cast<char>(length);
    for (std::size_t i = 0; i < 20; ++i) bytes[1 + i] = i < nameBytes.size() ? nameBytes[i] : ' ';
    return bytes;
}

std::string ByteRange(int from, int to) {
    std::string s;
    for (int b = from; b <= to; ++b) s += static_cast<char>(b);
    return s;
}

// "S001", "S002", ... with `last` as the final record.
std::string Numbered(int count, const profile::StudentRecord& last) {
    std::vector<profile::StudentRecord> records;
    for (int i = 1; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "S%03d", i);
        records.push_back(Pupil(name));
    }
    records.push_back(last);
    return RosterBytes(records);
}

enum class Entry { File, Directory, Pipe, Unreadable };

struct Case {
    std::string what;
    std::string bytes;  // the file's contents (Entry::File and Unreadable)
    Entry entry = Entry::File;
    std::string typedName;  // typed at sign-on
    bool found;             // the drill finds the pupil (no warning)
    std::string drills;     // per drill 1..7: '+' it starts, '-' it is refused
    int setupExit;          // 0, or the run-time error the editor ends with
    int savedRecords;       // records in "numbo.cfg" after the editor's save
};

// Test names in listings show the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

std::vector<Case> Cases() {
    const std::string anna = Bytes(Anna());
    auto colours = [](std::uint16_t highBits) {
        auto a = Anna();
        for (auto& c : a.colours) c = static_cast<std::uint16_t>(c | highBits);
        return Bytes(a);
    };
    auto divisionRange1 = [] {
        auto a = Anna();
        a.profile[3].range1Low = 0;
        a.profile[3].range1High = 0;
        return Bytes(a);
    };
    auto crossedRanges = [] {
        auto a = Anna();
        for (auto& op : a.profile) op = {9, 0, 8, 2, 10, 0, 5, 2};
        return Bytes(a);
    };
    return {
        {"name length 0", RawName(0, "GHOST") + anna, Entry::File, "anna", true, "+++++++", 0, 3},
        {"name length 255", RawName(255, "ABCDEFGHIJKLMNOPQRST") + anna, Entry::File, "abcdefghijklmnopqrst", true,
         "+++++++", 0, 3},
        {"name of bytes 0-19", RawName(20, ByteRange(0, 19)) + anna, Entry::File, "anna", true, "+++++++", 0, 3},
        {"name of bytes 12-31", RawName(20, ByteRange(12, 31)) + anna, Entry::File, "anna", true, "+++++++", 0, 3},
        {"names of bytes 128-255",
         anna + RawName(20, ByteRange(128, 147)) + RawName(20, ByteRange(200, 219)) +
             RawName(20, ByteRange(236, 255)),
         Entry::File, "anna", true, "+++++++", 0, 5},
        {"every setting -32768", EverySettingAt(-32768), Entry::File, "anna", true, "-------", 0, 2},
        {"every setting -1", EverySettingAt(-1), Entry::File, "anna", true, "-------", 0, 2},
        {"every setting 0", EverySettingAt(0), Entry::File, "anna", true, "-------", 0, 2},
        {"every setting 10", EverySettingAt(10), Entry::File, "anna", true, "+++++++", 0, 2},
        {"every setting 100", EverySettingAt(100), Entry::File, "anna", true, "+++++++", 0, 2},
        {"every setting 101", EverySettingAt(101), Entry::File, "anna", true, "+++++++", 0, 2},
        // 16-bit sums of the totals wrap below 1, so the mixed drills are refused.
        {"every setting 32767", EverySettingAt(32767), Entry::File, "anna", true, "++++---", 0, 2},
        {"Division Range 1 of 0..0", divisionRange1(), Entry::File, "anna", true, "+++++++", 0, 2},
        {"ranges low above high", crossedRanges(), Entry::File, "anna", true, "+++++++", 0, 2},
        {"mixed totals negative", Totals(32767, 32767, 30000, 30000), Entry::File, "anna", true, "++++---", 0, 2},
        {"mixed totals over 100", Totals(100, 300, 0, 250), Entry::File, "anna", true, "++-++++", 0, 2},
        {"mixed total negative from one operation", Totals(50, -60, 10, 10), Entry::File, "anna", true, "+-++-++", 0,
         2},
        {"timer -1", SettingAt(7, -1), Entry::File, "anna", true, "+++++++", 0, 2},
        {"timer 32767", SettingAt(7, 32767), Entry::File, "anna", true, "+++++++", 0, 2},
        {"sound -5", SettingAt(8, -5), Entry::File, "anna", true, "+++++++", 0, 2},
        {"sound 99", SettingAt(8, 99), Entry::File, "anna", true, "+++++++", 0, 2},
        {"colour words with high byte FF", colours(0xFF00), Entry::File, "anna", true, "+++++++", 0, 2},
        {"colour words FFFF", colours(0xFFFF), Entry::File, "anna", true, "+++++++", 0, 2},
        {"file of 1 byte", "A", Entry::File, "anna", false, "+++++++", 0, 2},
        {"file of 116 bytes", anna.substr(0, 116), Entry::File, "anna", false, "+++++++", 0, 2},
        {"file of 117 bytes", anna, Entry::File, "anna", true, "+++++++", 0, 2},
        {"file of 118 bytes", anna + "\x01", Entry::File, "anna", true, "+++++++", 0, 2},
        {"file of 200 x 117 + 5 bytes", Numbered(200, Anna()) + "12345", Entry::File, "anna", true, "+++++++", 0,
         200},
        {"250 records", Numbered(250, Anna()), Entry::File, "anna", true, "+++++++", 0, 200},
        {"a directory named numbo.cfg", "", Entry::Directory, "anna", false, "+++++++", 5, 0},
        {"a named pipe named numbo.cfg", "", Entry::Pipe, "anna", false, "+++++++", 5, 0},
        {"a file without read permission", anna, Entry::Unreadable, "anna", false, "+++++++", 5, 0},
    };
}

void Prepare(Room& room, const Case& c) {
    switch (c.entry) {
        case Entry::File: room.WriteFile("numbo.cfg", c.bytes); break;
        case Entry::Directory: fs::create_directory(room.Path("numbo.cfg")); break;
        case Entry::Pipe: ASSERT_EQ(mkfifo(room.Path("numbo.cfg").c_str(), 0644), 0); break;
        case Entry::Unreadable:
            room.WriteFile("numbo.cfg", c.bytes);
            fs::permissions(room.Path("numbo.cfg"), fs::perms::none);
            break;
    }
}

std::string DrillScript(const Case& c) {
    std::string keys = "type " + c.typedName + "\nkey Enter\nsnap signed\n";
    if (!c.found) keys += "key Enter\n";  // closes the not-found warning
    for (int drill = 1; drill <= 7; ++drill) {
        keys += "type " + std::to_string(drill) + "\n";
        if (c.drills[static_cast<std::size_t>(drill - 1)] == '+') {
            keys += "type 0\ntype 0\ntype 0\nkey Esc\n";  // a few answers, then leave the drill
        } else {
            keys += "key Enter\n";  // closes the refusal
        }
    }
    // Change Colors: pick a colour for the first element, then forget it.
    keys += "type 8\nkey Enter\nkey Right\nkey Enter\nkey Esc\n";
    keys += "key Esc\n";
    return keys;
}

std::vector<std::string> LogLines(const std::string& log) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(log.substr(start, end - start));
    }
    return lines;
}

std::string Upper(std::string s) {
    for (char& ch : s) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return s;
}

class HostileProfileFile : public ::testing::TestWithParam<Case> {};

TEST_P(HostileProfileFile, DrillSignsOnAndRunsEveryDrill) {
    const Case& c = GetParam();
    Room room;
    Prepare(room, c);

    ASSERT_TRUE(EndedWith(room.Run("drill", DrillScript(c)), 0));

    const bool warned = room.Snapshot("signed").find("Not Found in NUMBO.CFG File") != std::string::npos;
    EXPECT_EQ(warned, !c.found);

    std::vector<std::string> expected;
    for (int drill = 1; drill <= 7; ++drill) {
        if (c.drills[static_cast<std::size_t>(drill - 1)] == '+') {
            expected.push_back(Upper(c.typedName) + " : " + kDrillNames[drill - 1]);
        }
    }
    const std::vector<std::string> log = room.Exists("Progress") ? LogLines(room.ReadFile("Progress"))
                                                                 : std::vector<std::string>{};
    ASSERT_EQ(log.size(), 3 * expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(log[3 * i].substr(0, expected[i].size() + 1), expected[i] + " ");
        EXPECT_EQ(log[3 * i + 1].substr(0, 14), "   finished   ");
        EXPECT_EQ(log[3 * i + 2], "");
    }
    // The drill only reads the profile file.
    if (c.entry == Entry::File) {
        EXPECT_EQ(room.ReadFile("numbo.cfg"), c.bytes);
    }
}

// Edits the first student (pick lists of Addition and Division, the colour
// editor), adds ZZZ and saves. A full list refuses ZZZ with a warning.
std::string SetupScript(bool full) {
    std::string keys = "key Enter\ntype e\n";
    keys += "key Enter\nkey Down\nkey Enter\n";                      // Range 1 low: the next value down the list
    keys += "key Right Right Right Right\nkey Enter\nkey Enter\n";   // Total: the highlighted value
    keys += "key Right\nkey Enter\nkey Esc\n";                       // Order: keep the old value
    keys += "key Right\nkey Enter\nkey Up\nkey Enter\n";             // Timer
    keys += "key Right\nkey Enter\nkey End\nkey Enter\n";            // Sound
    keys += "key Down Down Down\nkey Enter\nkey Home\nkey Enter\n";  // Division's Sound
    keys += "key Home\nkey Enter\nkey Down\nkey Enter\n";            // Range 1 low again
    keys += "type c\nkey Enter\nkey Right\nkey Enter\nkey F10\n";    // the pupil's colours
    keys += "key F10\n";
    keys += "type a\ntype zzz\nkey Enter\nkey F10\n";
    if (full) keys += "key Enter\n";  // closes the full-list warning
    keys += "type s\nkey Enter\nkey Esc\n";
    return keys;
}

TEST_P(HostileProfileFile, SetupLoadsEditsAddsAndSaves) {
    const Case& c = GetParam();
    Room room;
    Prepare(room, c);

    const bool full = c.savedRecords == 200;
    ASSERT_TRUE(EndedWith(room.Run("setup", SetupScript(full)), c.setupExit));

    if (c.setupExit != 0) {
        // A list that could not be read is left exactly as it was.
        if (c.entry == Entry::Directory) {
            EXPECT_TRUE(fs::is_directory(room.Path("numbo.cfg")));
        }
        if (c.entry == Entry::Pipe) {
            EXPECT_TRUE(fs::is_fifo(room.Path("numbo.cfg")));
        }
        if (c.entry == Entry::Unreadable) {
            fs::permissions(room.Path("numbo.cfg"), fs::perms::owner_all);
            EXPECT_EQ(room.ReadFile("numbo.cfg"), c.bytes);
        }
        EXPECT_FALSE(room.Exists("numbo.cfx"));
        return;
    }
    const std::string saved = room.ReadFile("numbo.cfg");
    EXPECT_EQ(saved.size(), kRecord * static_cast<std::size_t>(c.savedRecords));
    EXPECT_LE(saved.size(), 200 * kRecord);
    bool hasZzz = false;
    for (std::size_t at = 0; at + kRecord <= saved.size(); at += kRecord) {
        hasZzz |= saved.compare(at, 4, std::string("\x03ZZZ", 4)) == 0;
    }
    EXPECT_EQ(hasZzz, !full);
    // The backup is the file as it was loaded: the teacher's file itself, or
    // the default file that replaced one without a whole record.
    if (c.bytes.size() >= kRecord) {
        EXPECT_EQ(room.ReadFile("numbo.cfx"), c.bytes);
    } else {
        EXPECT_EQ(room.ReadFile("numbo.cfx").size(), kRecord);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileProfileFile, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (char ch : info.param.what) {
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

}  // namespace
