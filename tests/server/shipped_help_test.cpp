// The help file of a classroom folder when a version of Numbo starts on it:
// put there when missing, replaced when it is one an earlier version
// shipped, kept when the school wrote its own (or put something else there).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "server/classroom_files.h"
#include "server/shipped_help.h"

namespace {

namespace fs = std::filesystem;
using namespace server;

const fs::path kSource = fs::path(__FILE__).parent_path().parent_path().parent_path();

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The help this version ships must be known to the next one as shipped.
TEST(ShippedHelp, ListsTheHelpFileOfThisVersion) {
    const std::string help = Slurp(kSource / "data" / "numbo.hlp");
    ASSERT_FALSE(help.empty());
    EXPECT_TRUE(IsShippedHelp(help)) << "add `sha256sum data/numbo.hlp` to server/shipped_help.cpp";
    EXPECT_FALSE(IsShippedHelp(help + "A line of the school's own\r\n"));
    EXPECT_FALSE(IsShippedHelp(""));
}

TEST(ShippedHelp, ANewVersionsHelpReplacesAShippedOneAndKeepsTheSchoolsOwn) {
    const std::string shipped = Slurp(kSource / "data" / "numbo.hlp");
    const std::string newer = "The help of a newer version\r\n";
    const std::string own = "Our school's own help\r\n";
    struct Case {
        const char* what;
        const char* name;  // the file in the folder before (nullptr: none)
        std::string before;
        std::string after;  // numbo.hlp (or `name`) after
    };
    const Case cases[] = {
        {"none: put there", nullptr, "", newer},
        {"an earlier version's: replaced", "numbo.hlp", shipped, newer},
        {"an earlier version's in capitals: replaced in place", "NUMBO.HLP", shipped, newer},
        {"the school's own: kept", "numbo.hlp", own, own},
        {"a shipped one with a line added: kept", "numbo.hlp", shipped + "Ask Ms Lee.\r\n",
         shipped + "Ask Ms Lee.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pattern = (fs::temp_directory_path() / "numbo-help-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const fs::path dir = pattern;
        if (c.name != nullptr) Put(dir / c.name, c.before);
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ProvideHelpFile(fd, newer);
        ::close(fd);
        const fs::path file = dir / (c.name != nullptr ? c.name : "numbo.hlp");
        EXPECT_EQ(Slurp(file), c.after);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a second help file";
        fs::remove_all(dir);
    }
}

// A link in the help file's place is no help file: never followed, never replaced.
TEST(ShippedHelp, ALinkInItsPlaceStays) {
    std::string pattern = (fs::temp_directory_path() / "numbo-help-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    Put(dir / "elsewhere", Slurp(kSource / "data" / "numbo.hlp"));
    fs::create_symlink(dir / "elsewhere", dir / "numbo.hlp");
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ProvideHelpFile(fd, "newer\r\n");
    ::close(fd);
    EXPECT_TRUE(fs::is_symlink(dir / "numbo.hlp"));
    EXPECT_EQ(Slurp(dir / "elsewhere"), Slurp(kSource / "data" / "numbo.hlp"));
    fs::remove_all(dir);
}

}  // namespace
