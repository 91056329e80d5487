// numbo-server --import-names: a names file made new pupils of a classroom
// folder's or a class's list, saved as a save is (the old list kept as
// numbo.cfx), refused while an editor (the teacher's page, a desktop
// numbo-setup) holds the list, and refused whole, writing nothing, for a
// file that is no names file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "profile/drill_colours.h"
#include "server/options.h"
#include "tests/server/in_process.h"
#include "tests/support/classroom.h"
#include "tests/support/records.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ParseRoster;
using testsupport::Pupil;
using testsupport::RosterBytes;

// The code stays -1 when the command did not exit by itself, so such a run passes neither as a
// success (0) nor as a refusal (1).
struct Ran {
    int code = -1;
    std::string out;
    std::string err;
};

// Reads the bytes as they are, white space and line ends included, so that lists can be compared
// exactly. A file that cannot be opened gives an empty string, the same as an empty file; a test
// that must tell the two apart asks for the file's existence.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Single quotes keep the shell from splitting or expanding the text, as with the spaces in a path.
// The text itself must hold no single quote, which would end the quoting early.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// numbo-server with `args`, its standard output and error kept beside `base`.
Ran RunServer(const fs::path& base, const std::vector<std::string>& args) {
    std::string command = Quoted(NUMBO_SERVER);
    for (const std::string& a : args) command += " " + Quoted(a);
    const fs::path out = base / "import.out", err = base / "import.err";
    // With /dev/null as its input the command cannot sit waiting on a terminal. Each run
    // overwrites both output files, so their contents are read into the Ran before the next run
    // starts.
    command += " </dev/null >" + Quoted(out.string()) + " 2>" + Quoted(err.string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}

// Keeps the order of the records, so comparing the names checks the list's sorting as well as who
// is in it.
std::vector<std::string> Names(const std::string& list) {
    std::vector<std::string> names;
    for (const auto& r : ParseRoster(list)) names.push_back(r.name);
    return names;
}

// The import runs as a process of its own on the folder that the in-process server has open. The
// two meet only through that folder, so a lock taken with Request() has to hold across processes
// to stop an Import().
class ImportNames : public servertest::InProcessServer {
protected:
    // The folder above the classroom: the names file and the kept output lie there, out of the
    // folder whose files the tests check.
    fs::path Base() const { return room_.dir().parent_path(); }
    fs::path NamesFile(const std::string& bytes) const {
        const fs::path path = Base() / "class-list.csv";
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before a command is given its path. A second call in the same test overwrites the first
        // file.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    Ran Import(const fs::path& file) const {
        return RunServer(Base(), {"--dir", room_.dir().string(), "--import-names", file.string()});
    }
};

TEST_F(ImportNames, NamesGoInWithTheDefaultProfileAndTheOldListIsKept) {
    profile::StudentRecord defaults = Pupil("*** DEFAULT PROFILE");
    // Values that Pupil() is not relied on to give: finding 20 and 0x12 in ANNA's record below
    // shows that they came from this list's default profile.
    defaults.profile[0].total = 20;
    defaults.colours[0] = 0x12;
    const std::string before = RosterBytes({defaults, Pupil("BEN")});
    room_.WriteFile("numbo.cfg", before);
    const Ran ran = Import(
        NamesFile("Class,Name\r\n4a,anna\r\n4a,ben\r\n4a,Maximilian Alexander Schmidt\r\n4a,zoe\r\n"));
    // Names that cannot go in do not fail the import: of the four names two are added, two are
    // reported, and the exit code is still 0.
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_NE(ran.out.find("added 2 pupils to"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("  ANNA\n  ZOE\n"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("line 3, \"ben\": the list has that name already"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("line 4, \"Maximilian Alexander Schmidt\": it has 28 characters"), std::string::npos)
        << ran.out;
    const std::string after = room_.ReadFile("numbo.cfg");
    // The new names are sorted in around BEN, while the default profile stays at the head of the
    // list.
    EXPECT_EQ(Names(after), (std::vector<std::string>{"*** DEFAULT PROFILE", "ANNA", "BEN", "ZOE"}));
    const auto records = ParseRoster(after);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].profile[0].total, 20);
    EXPECT_EQ(records[1].colours[0], 0x12);
    EXPECT_EQ(room_.ReadFile("numbo.cfx"), before);
    // The lock went with the command: a desktop editor takes it.
    const int fd = ::open(room_.Path("numbo.lck").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

TEST_F(ImportNames, AFolderWithoutAListGetsTheDefaultProfileAndTheNames) {
    ASSERT_FALSE(room_.Exists("numbo.cfg"));
    const Ran ran = Import(NamesFile("anna\n"));
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(Names(room_.ReadFile("numbo.cfg")), (std::vector<std::string>{"*** DEFAULT PROFILE", "ANNA"}));
    // With no list to take a default profile from, the new pupil gets the built-in drill colours.
    EXPECT_EQ(ParseRoster(room_.ReadFile("numbo.cfg"))[1].colours, profile::kDrillDefaultColours);
}

TEST_F(ImportNames, AnOpenEditorRefusesIt) {
    const std::string before = RosterBytes({Pupil("BEN")});
    room_.WriteFile("numbo.cfg", before);
    const fs::path file = NamesFile("anna\n");
    // The teacher's page holds the list.
    ASSERT_EQ(Request("POST", "/api/lock").get().status, 200);
    Ran ran = Import(file);
    EXPECT_EQ(ran.code, 1);
    EXPECT_NE(ran.err.find("is open in an editor"), std::string::npos) << ran.err;
    // The page has to let go first, or the next refusal could still be owed to its lock and would
    // prove nothing about the desktop's.
    ASSERT_EQ(Request("DELETE", "/api/lock").get().status, 204);
    // A desktop numbo-setup holds it.
    const int desktop = ::open(room_.Path("numbo.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A flock belongs to the open file, so this one lasts until close(desktop), through the whole
    // of the second import.
    ASSERT_EQ(::flock(desktop, LOCK_EX | LOCK_NB), 0);
    ran = Import(file);
    EXPECT_EQ(ran.code, 1);
    EXPECT_NE(ran.err.find("is open in an editor"), std::string::npos) << ran.err;
    ::close(desktop);
    EXPECT_EQ(room_.ReadFile("numbo.cfg"), before);
    // A save would have left the old list as numbo.cfx, so its absence shows that neither refusal
    // got as far as saving.
    EXPECT_FALSE(room_.Exists("numbo.cfx"));
    // Once the editor is closed it goes in.
    EXPECT_EQ(Import(file).code, 0);
    // No default profile is added here: a list that exists without one stays without one, unlike a
    // folder with no list at all.
    EXPECT_EQ(Names(room_.ReadFile("numbo.cfg")), (std::vector<std::string>{"ANNA", "BEN"}));
}

TEST_F(ImportNames, BadFilesAreRefusedAndNothingIsWritten) {
    const std::string before = RosterBytes({Pupil("BEN")});
    room_.WriteFile("numbo.cfg", before);
    // The second case gives its length, 16, because its bytes include NULs, at which a plain
    // literal would end. The third offers a list of the server's own format, and the fifth is 300
    // KB against a limit of 256 KB.
    const struct {
        std::string bytes;  // the names file; "-" for none at all
        std::string says;
    } cases[] = {
        {"", "the file is empty"},
        {std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "it is no text file of names"},
        {before, "it is no text file of names"},
        {"Name\n\n", "it holds no names"},
        {std::string(300 * 1024, 'a'), "it is larger than 256 KB"},
        {"-", "cannot read the names file"},
    };
    for (const auto& c : cases) {
        // Nothing writes missing.txt, so "-" gives a path that cannot be opened.
        const fs::path file = c.bytes == "-" ? Base() / "missing.txt" : NamesFile(c.bytes);
        const Ran ran = Import(file);
        EXPECT_EQ(ran.code, 1) << c.says;
        EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
        EXPECT_NE(ran.err.find("nothing was imported"), std::string::npos) << ran.err;
        // The cases share one folder, so the list is checked after each of them, not once at the
        // end.
        EXPECT_EQ(room_.ReadFile("numbo.cfg"), before);
        EXPECT_FALSE(room_.Exists("numbo.cfx"));
    }
}

TEST(ImportNamesSchool, AClassOfASchoolTakesTheNames) {
    testsupport::Classroom scratch;
    const fs::path school = scratch.dir() / "school";
    fs::create_directories(school / "4a");
    fs::create_directories(school / "4b");
    std::ofstream(school / "names.txt") << "anna\n";
    const Ran ran = RunServer(scratch.dir(), {"--school", school.string(), "--class", "4a", "--import-names",
                                              (school / "names.txt").string()});
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_NE(ran.out.find((school / "4a").string() + "/numbo.cfg"), std::string::npos) << ran.out;
    EXPECT_EQ(Names(Slurp(school / "4a" / "numbo.cfg")), (std::vector<std::string>{"*** DEFAULT PROFILE", "ANNA"}));
    // Only the class named is touched: its neighbour gets no list.
    EXPECT_FALSE(fs::exists(school / "4b" / "numbo.cfg"));
    const Ran missing = RunServer(scratch.dir(), {"--school", school.string(), "--class", "4c", "--import-names",
                                                  (school / "names.txt").string()});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("there is no class 4c"), std::string::npos) << missing.err;
}

TEST(ImportNamesOptions, TakesAFolderOrAClassAndNothingElse) {
    const struct {
        std::vector<std::string> args;
        bool ok;
    } cases[] = {
        {{"--dir", "c", "--import-names", "n.csv"}, true},
        {{"--school", "s", "--class", "4a", "--import-names=n.csv"}, true},
        {{"--school", "s", "--import-names", "n.csv"}, false},
        {{"--dir", "c", "--import-names"}, false},
        {{"--dir", "c", "--import-names", "n.csv", "--web", "w"}, false},
        {{"--dir", "c", "--import-names", "n.csv", "--set-password"}, false},
        {{"--dir", "c", "--import-names", "n.csv", "--port", "1"}, false},
        {{"--school", "s", "--add-class", "4a", "--import-names", "n.csv"}, false},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        // ParseOptions tells of a refusal through its error text, and an empty one means the
        // arguments were taken. The arguments and that text are printed if a case goes the wrong
        // way.
        EXPECT_EQ(server::ParseOptions(c.args).error.empty(), c.ok) << line << server::ParseOptions(c.args).error;
    }
    EXPECT_EQ(server::ParseOptions({"--dir", "c", "--import-names", "n.csv"}).options.importNames, "n.csv");
}

}  // namespace
