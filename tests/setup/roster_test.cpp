// The roster in memory and on disk: loading, storing in name order, removing,
// and saving with the backup.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/runtime.h"
#include "profile/drill_colours.h"
#include "setup/roster.h"
#include "tests/support/records.h"
#include "tests/toolkit/machine.h"

namespace {

namespace fs = std::filesystem;
using setup::roster;
using setup::Slot;
using testsupport::NumberedPupils;
using testsupport::ParseRoster;
using testsupport::Pupil;
using testsupport::RosterBytes;

// A file that isn't there reads as an empty string, because the stream never opens and nothing
// reaches the buffer. Checks on a backup that doesn't exist yet rely on this.
std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream is closed on return, so a load straight afterwards
// sees every byte, and binary mode keeps the record bytes from being translated.
void Write(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out << bytes;
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 1; i <= roster.count; ++i) names.push_back(Slot(i).name);
    return names;
}

// Fills memory only and writes no file. Slots count from 1, so records[0] goes to Slot(1). The
// list is marked as saved so that a test can tell whether the next call changed it; currentIndex
// is left as it was.
void SetRoster(const std::vector<profile::StudentRecord>& records) {
    roster.count = static_cast<std::int16_t>(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) Slot(static_cast<int>(i) + 1) = records[i];
    setup::listSaved = true;
}

class RosterTest : public ::testing::Test {
protected:
    // Declared before the machine, so the folder exists first and goes last. The tests use bare
    // file names, which must land in this fresh folder.
    toolkit_test::TempDir dir;
    toolkit_test::Machine machine;
};

// Loading without a file also writes one at once: exactly one record. No backup appears, since
// there was no earlier file to keep.
TEST_F(RosterTest, MissingFileBecomesTheOneRecordDefaultFile) {
    setup::LoadRoster();
    ASSERT_EQ(roster.count, 1);
    EXPECT_EQ(Slot(1).name, "*** DEFAULT PROFILE");
    const std::string bytes = Read("numbo.cfg");
    ASSERT_EQ(bytes.size(), profile::kRecordSize);
    const auto record = ParseRoster(bytes).at(0);
    EXPECT_EQ(record.name, "*** DEFAULT PROFILE");
    EXPECT_EQ(record.profile[3].range1Low, 1);
    EXPECT_EQ(record.profile[0].timer, 5);
    EXPECT_EQ(record.colours, profile::kDrillDefaultColours);
    EXPECT_FALSE(fs::exists("numbo.cfx"));
}

// One record is 117 bytes, so 116 bytes count as no record and 117 as one. The last case is 3 *
// 117 + 50 = 401 bytes: three records and a tail of 50.
TEST_F(RosterTest, FilesWithoutAWholeRecordAreReplacedAndTailsIgnored) {
    const std::string three = RosterBytes(NumberedPupils(3));
    const struct {
        std::string bytes;
        int count;
        const char* first;
    } cases[] = {
        {"", 1, "*** DEFAULT PROFILE"},
        {"x", 1, "*** DEFAULT PROFILE"},
        {three.substr(0, 116), 1, "*** DEFAULT PROFILE"},
        {three.substr(0, 117), 1, "S001"},
        {three + std::string(50, 'z'), 3, "S001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        Write("numbo.cfg", c.bytes);
        setup::LoadRoster();
        EXPECT_EQ(roster.count, c.count);
        EXPECT_EQ(Slot(1).name, c.first);
        // Only a file too short for one record is rewritten while loading; a file with an odd tail
        // stays as it is until a save.
        if (c.bytes.size() < profile::kRecordSize) {
            EXPECT_EQ(Read("numbo.cfg").size(), profile::kRecordSize);
        }
    }
    // The tail is gone after the next save.
    setup::SaveRoster();
    // The roster still holds the last case's three pupils, so the save must give back their 351
    // bytes without the 50 after them.
    EXPECT_EQ(Read("numbo.cfg"), three);
}

TEST_F(RosterTest, LoadsAtMost200AndTheNextSaveWritesThem) {
    const std::string all = RosterBytes(NumberedPupils(250));
    Write("numbo.cfg", all);
    setup::LoadRoster();
    ASSERT_EQ(roster.count, 200);
    EXPECT_EQ(Slot(200).name, "S200");
    setup::SaveRoster();
    // The file shrinks to the 200 loaded records, while the backup is the old file byte for byte.
    // Pupils 201 to 250 therefore survive only in numbo.cfx.
    EXPECT_EQ(Read("numbo.cfg"), all.substr(0, 200 * profile::kRecordSize));
    EXPECT_EQ(Read("numbo.cfx"), all);
}

// ZOE B stays ahead of ANNA, so loading keeps the file's order. Only letters are raised: the
// digit, the hyphen and the byte 0x84 come through unchanged.
TEST_F(RosterTest, NamesAreLoadedInCapitalsWithoutSorting) {
    Write("numbo.cfg", RosterBytes({Pupil("zoe b"), Pupil("anna-1\x84"), Pupil("Bob")}));
    setup::LoadRoster();
    EXPECT_EQ(Names(), (std::vector<std::string>{"ZOE B", "ANNA-1\x84", "BOB"}));
    setup::SaveRoster();
    EXPECT_EQ(ParseRoster(Read("numbo.cfg")).at(0).name, "ZOE B");
}

TEST_F(RosterTest, SavedNamesAreFollowedByBlanksWhateverTheFileHeld) {
    // Bytes after a name are not significant: zeros and leftovers of a longer
    // name are read past, and the next save writes blanks there.
    std::string bytes = RosterBytes({Pupil("al"), Pupil("BO")});
    // The name field takes 21 bytes: a length byte, then 20 characters. With a two-letter name the
    // length is at 0, the letters at 1 and 2, and the 18 unused bytes at 3 to 20.
    std::fill_n(bytes.begin() + 3, 18, '\0');
    std::fill_n(bytes.begin() + profile::kRecordSize + 3, 18, 'Z');
    Write("numbo.cfg", bytes);
    setup::LoadRoster();
    EXPECT_EQ(Names(), (std::vector<std::string>{"AL", "BO"}));
    setup::SaveRoster();
    const std::string saved = Read("numbo.cfg");
    ASSERT_EQ(saved.size(), 2 * profile::kRecordSize);
    for (std::size_t record = 0; record < 2; ++record) {
        const std::size_t at = record * profile::kRecordSize;
        EXPECT_EQ(saved.substr(at, 3), std::string("\x02") + (record == 0 ? "AL" : "BO"));
        EXPECT_EQ(saved.substr(at + 3, 18), std::string(18, ' ')) << "record " << record + 1;
        // From offset 21 on, the other 96 bytes of the record must come back exactly as they were
        // read.
        EXPECT_EQ(saved.substr(at + 21, profile::kRecordSize - 21), bytes.substr(at + 21, profile::kRecordSize - 21));
    }
}

TEST_F(RosterTest, AFileThatCannotBeOpenedEndsTheProgramAndIsKept) {
    // A folder of that name exists but can't be opened as a file. The load must not take this for
    // a missing file and put a default one in its place.
    fs::create_directory("numbo.cfg");
    try {
        setup::LoadRoster();
        FAIL() << "no run-time error";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, pc::kAccessDenied);
    }
    EXPECT_TRUE(fs::is_directory("numbo.cfg"));
}

TEST_F(RosterTest, StoreAppendsInsertsAndReplacesByName) {
    SetRoster({Pupil("*** DEFAULT PROFILE"), Pupil("BEN"), Pupil("DORA"), Pupil("DORAS")});
    // Index 2 is BEN. None of the three stores below may move it.
    setup::currentIndex = 2;

    setup::workingRecord = Pupil("ZED");
    ASSERT_TRUE(setup::StoreWorkingRecord());
    EXPECT_EQ(Names(), (std::vector<std::string>{"*** DEFAULT PROFILE", "BEN", "DORA", "DORAS", "ZED"}));
    EXPECT_FALSE(setup::listSaved);

    setup::workingRecord = Pupil("CAL");
    ASSERT_TRUE(setup::StoreWorkingRecord());
    EXPECT_EQ(Names(), (std::vector<std::string>{"*** DEFAULT PROFILE", "BEN", "CAL", "DORA", "DORAS", "ZED"}));

    // The same name as slot 4 replaces it; a prefix of a name sorts first.
    setup::workingRecord = Pupil("DORA");
    // The total of 40 marks this record. DORA in slot 4 must take it, while DORAS in slot 5 keeps
    // 100, so only a whole name counts as the same name.
    setup::workingRecord.profile[1].total = 40;
    ASSERT_TRUE(setup::StoreWorkingRecord());
    ASSERT_EQ(roster.count, 6);
    EXPECT_EQ(Slot(4).profile[1].total, 40);
    EXPECT_EQ(Slot(5).name, "DORAS");
    EXPECT_EQ(Slot(5).profile[1].total, 100);
    EXPECT_EQ(setup::currentIndex, 2);
}

TEST_F(RosterTest, AFullRosterTakesNoNewNameButStillReplaces) {
    SetRoster(NumberedPupils(200));
    setup::workingRecord = Pupil("S1000");  // would go between S100 and S101
    EXPECT_FALSE(setup::StoreWorkingRecord());
    EXPECT_EQ(roster.count, 200);
    // The refusal comes before any record is shifted: slots 101 and 200 hold what they held, and
    // the list still counts as saved.
    EXPECT_EQ(Slot(101).name, "S101");
    EXPECT_EQ(Slot(200).name, "S200");
    EXPECT_TRUE(setup::listSaved);

    setup::workingRecord = Pupil("S200");
    setup::workingRecord.profile[2].sound = 3;
    EXPECT_TRUE(setup::StoreWorkingRecord());
    EXPECT_EQ(roster.count, 200);
    EXPECT_EQ(Slot(200).profile[2].sound, 3);
}

TEST_F(RosterTest, RemoveClosesTheGap) {
    SetRoster(NumberedPupils(4));
    setup::RemoveStudent(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"S001", "S003", "S004"}));
    EXPECT_FALSE(setup::listSaved);
    // Slot 3 is now the last one, so this removal has nothing to move down.
    setup::RemoveStudent(3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"S001", "S003"}));
    // S003 brought its total of 3 along to slot 2: whole records move, not just names.
    EXPECT_EQ(Slot(2).profile[0].total, 3);
}

TEST_F(RosterTest, EachSaveKeepsThePreviousFileAsBackup) {
    const std::string original = RosterBytes(NumberedPupils(3));
    Write("numbo.cfg", original);
    setup::LoadRoster();
    setup::RemoveStudent(1);
    setup::SaveRoster();
    EXPECT_TRUE(setup::listSaved);
    const std::string first = Read("numbo.cfg");
    EXPECT_EQ(ParseRoster(first).size(), 2u);
    EXPECT_EQ(Read("numbo.cfx"), original);

    setup::RemoveStudent(1);
    setup::SaveRoster();
    EXPECT_EQ(ParseRoster(Read("numbo.cfg")).size(), 1u);
    // The backup goes back one save only. It now holds the two-pupil file, and the original three
    // are gone from disk.
    EXPECT_EQ(Read("numbo.cfx"), first);
    // Nothing but the two files is left behind.
    std::vector<std::string> names;
    // Listing the folder would also show a temporary file left by a save. The names are sorted
    // because the iterator promises no order.
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"numbo.cfg", "numbo.cfx"}));
}

// The files are found whatever their letter case and rewritten under the spelling they have. A
// save under the lower-case names would show up as extra entries in the listing.
TEST_F(RosterTest, FilesKeepTheirLetterCase) {
    Write("NUMBO.CFG", RosterBytes(NumberedPupils(2)));
    Write("Numbo.Cfx", "old backup");
    setup::LoadRoster();
    ASSERT_EQ(roster.count, 2);
    setup::RemoveStudent(2);
    setup::SaveRoster();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"NUMBO.CFG", "Numbo.Cfx"}));
    EXPECT_EQ(ParseRoster(Read("NUMBO.CFG")).size(), 1u);
    EXPECT_EQ(ParseRoster(Read("Numbo.Cfx")).size(), 2u);
}

TEST_F(RosterTest, AFailedSaveEndsTheProgramAndKeepsTheRoster) {
    const std::string original = RosterBytes(NumberedPupils(3));
    Write("numbo.cfg", original);
    setup::LoadRoster();
    setup::RemoveStudent(1);
    // The temporary file cannot be created: a folder is in its way.
    fs::create_directory("numbo.cfg.new");
    try {
        setup::SaveRoster();
        FAIL() << "no run-time error";
    } catch (const pc::ProgramExit& e) {
        EXPECT_NE(e.code, 0);
    }
    // The save fails before numbo.cfg is touched, and the removal still counts as unsaved.
    EXPECT_EQ(Read("numbo.cfg"), original);
    EXPECT_FALSE(setup::listSaved);
}

// A local user renames a link to a secret file over numbo.cfg again and again
// while the teacher saves: the backup is copied from the file the save opened
// and checked, or the save ends with run-time error 5; the link's target never
// reaches numbo.cfx.
TEST_F(RosterTest, ALinkSwappedInDuringSavesNeverPutsItsTargetIntoTheBackup) {
    // The target lies beside the scratch folder, not in it, and its path is absolute so that the
    // link resolves from anywhere.
    const fs::path secret = fs::absolute("../" + fs::current_path().filename().string() + "-secret");
    Write(secret.string(), "SECRET-SECRET-SECRET");
    Write("numbo.cfg", RosterBytes(NumberedPupils(3)));
    setup::LoadRoster();
    std::atomic<bool> stop{false};
    // Each round puts the link and then a plain two-pupil file over numbo.cfg. Both are prepared
    // under another name and renamed into place, so a save doesn't meet a half-written file. The
    // error codes keep a failed step from throwing, which would end the whole process from this
    // thread.
    std::thread swapper([&] {
        std::error_code ignored;
        while (!stop) {
            fs::remove("swap-link", ignored);
            fs::create_symlink(secret, "swap-link", ignored);
            fs::rename("swap-link", "numbo.cfg", ignored);
            Write("swap-file", RosterBytes(NumberedPupils(2)));
            fs::rename("swap-file", "numbo.cfg", ignored);
        }
    });
    int saved = 0, refused = 0, leaked = 0;
    testing::internal::CaptureStderr();
    // The link is in place for most of each swap, so on a busy machine many
    // saves in a row may be refused: go on past 300 until one has been saved.
    for (int i = 0; (i < 300 || saved == 0) && i < 20000 && leaked == 0; ++i) {
        try {
            setup::SaveRoster();
            ++saved;
        } catch (const pc::ProgramExit& e) {
            EXPECT_EQ(e.code, pc::kAccessDenied);
            ++refused;
        }
        // Checked after refused saves too, since a save could write the backup and then fail. The
        // comparison adds 1 for a leak and 0 otherwise, and one leak ends the loop.
        leaked += Read("numbo.cfx").find("SECRET") != std::string::npos;
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    stop = true;
    // The thread must have ended before the target is removed and the fixture clears the folder it
    // works in.
    swapper.join();
    fs::remove(secret);
    EXPECT_EQ(leaked, 0) << "after " << saved << " saves";
    // Without one completed save, the absence of a leak would prove nothing.
    EXPECT_GT(saved, 0);
    // Refusals depend on timing, so the message is looked for only if there was one.
    if (refused > 0) {
        EXPECT_NE(errors.find("Runtime error 5 at opening numbo.cfg for copying"), std::string::npos) << errors;
    }
}

}  // namespace
