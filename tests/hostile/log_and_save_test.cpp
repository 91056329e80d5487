// "Progress" that cannot take a line, and a save on a full disk: the program
// ends with the run-time error and every line or record already on disk
// stays as it was.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hostile_room.h"
#include "tests/support/records.h"

namespace {

using hostile::EndedWith;
using hostile::Room;
using testsupport::Pupil;
using testsupport::RosterBytes;
namespace fs = std::filesystem;

// Signs ANNA on and starts an Addition drill: the start line is due.
const char kStartDrill[] = "type anna\nkey Enter\ntype 1\ntype 0\nkey Esc\nkey Esc\n";

// Earlier drills' lines filling exactly one 4096-byte page, so that the
// next line needs a fresh block of the disk.
std::string EarlierLog() {
    std::string log;
    while (log.size() + 48 <= 4096) log += "BEN : Addition [0/9/0/9/10/0/5/2] at 9:00:05\r\n";
    log += std::string(4096 - log.size() - 2, ' ') + "\r\n";
    return log;
}

void WriteAnna(const Room& room) { room.WriteFile("numbo.cfg", RosterBytes({Pupil("ANNA")})); }

TEST(HostileProgress, ADirectoryOfThatNameEndsWithRuntimeError5) {
    Room room;
    WriteAnna(room);
    fs::create_directory(room.Path("Progress"));
    EXPECT_TRUE(EndedWith(room.Run("drill", kStartDrill), 5));
    EXPECT_TRUE(fs::is_directory(room.Path("Progress")));
}

TEST(HostileProgress, ADirectoryNamedInOtherLetterCaseIsTheSameName) {
    Room room;
    WriteAnna(room);
    fs::create_directory(room.Path("PROGRESS"));
    EXPECT_TRUE(EndedWith(room.Run("drill", kStartDrill), 5));
    EXPECT_FALSE(room.Exists("Progress"));
}

TEST(HostileProgress, ANamedPipeOfThatNameEndsWithRuntimeError5) {
    Room room;
    WriteAnna(room);
    ASSERT_EQ(mkfifo(room.Path("Progress").c_str(), 0644), 0);
    EXPECT_TRUE(EndedWith(room.Run("drill", kStartDrill), 5));
    EXPECT_TRUE(fs::is_fifo(room.Path("Progress")));
}

TEST(HostileProgress, NoWritePermissionEndsWithRuntimeError5) {
    Room room;
    WriteAnna(room);
    const std::string earlier = EarlierLog();
    room.WriteFile("Progress", earlier);
    fs::permissions(room.Path("Progress"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(EndedWith(room.Run("drill", kStartDrill), 5));
    EXPECT_EQ(room.ReadFile("Progress"), earlier);
}

TEST(HostileProgress, AFullDiskEndsWithRuntimeError101AndKeepsEarlierLines) {
    Room room;
    if (const std::string why = room.MountSmallDisk(64 * 1024); !why.empty()) GTEST_SKIP() << why;
    WriteAnna(room);
    const std::string earlier = EarlierLog();
    room.WriteFile("Progress", earlier);
    room.FillDisk();
    EXPECT_TRUE(EndedWith(room.Run("drill", kStartDrill), 101));
    EXPECT_EQ(room.ReadFile("Progress"), earlier);
}

TEST(HostileProgress, AFullDiskBeforeTheFirstLineEndsWithRuntimeError101) {
    Room room;
    if (const std::string why = room.MountSmallDisk(64 * 1024); !why.empty()) GTEST_SKIP() << why;
    WriteAnna(room);
    room.FillDisk();
    EXPECT_TRUE(EndedWith(room.Run("drill", kStartDrill), 101));
}

TEST(HostileSave, AFullDiskEndsWithRuntimeError101AndKeepsTheList) {
    Room room;
    if (const std::string why = room.MountSmallDisk(64 * 1024); !why.empty()) GTEST_SKIP() << why;
    const std::string list = RosterBytes({Pupil("ANNA"), Pupil("BEN")});
    room.WriteFile("numbo.cfg", list);
    room.FillDisk();
    // Add CAL and save.
    EXPECT_TRUE(EndedWith(room.Run("setup", "key Enter\ntype a\ntype cal\nkey Enter\nkey F10\ntype s\nkey Enter\n"
                                            "key Esc\n"),
                          101));
    EXPECT_EQ(room.ReadFile("numbo.cfg"), list);
    for (const auto& entry : fs::directory_iterator(room.dir())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "numbo.cfg" || name == "numbo.hlp" || name == "numbo.lck" || name == "filler")
            << "left behind: " << name;
    }
}

// Entries that are not files where a save puts its new files: the save ends
// with run-time error 5, the list stays as it was and so does the entry.
TEST(HostileSave, AFolderOrPipeInTheWayOfTheNewFilesIsLeftAlone) {
    struct Case {
        const char* name;
        bool pipe;
        bool backupWritten;  // the old list is already kept as numbo.cfx
    };
    for (const Case c :
         {Case{"numbo.cfx.new", false, false}, Case{"numbo.cfx.new", true, false}, Case{"numbo.cfg.new", false, true},
          Case{"numbo.cfg.new", true, true}, Case{"NUMBO.CFX", false, false}}) {
        SCOPED_TRACE(std::string(c.name) + (c.pipe ? " pipe" : " folder"));
        Room room;
        const std::string list = RosterBytes({Pupil("ANNA"), Pupil("BEN")});
        room.WriteFile("numbo.cfg", list);
        if (c.pipe) {
            ASSERT_EQ(mkfifo(room.Path(c.name).c_str(), 0644), 0);
        } else {
            fs::create_directory(room.Path(c.name));
        }
        EXPECT_TRUE(EndedWith(room.Run("setup", "key Enter\ntype a\ntype cal\nkey Enter\nkey F10\ntype s\nkey Enter\n"
                                                "key Esc\n"),
                              5));
        EXPECT_EQ(room.ReadFile("numbo.cfg"), list);
        EXPECT_EQ(c.pipe ? fs::is_fifo(room.Path(c.name)) : fs::is_directory(room.Path(c.name)), true);
        if (c.backupWritten) {
            EXPECT_EQ(room.ReadFile("numbo.cfx"), list);
        }
    }
}

}  // namespace
