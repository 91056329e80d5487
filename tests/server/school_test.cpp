// A school folder: which entries are classes, opening a class's folder
// without following links, making classes, the command lines of a school,
// and the page that lists the classes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "folder/errors.h"
#include "server/class_list_page.h"
#include "server/options.h"
#include "server/school.h"
#include "tests/server/server_harness.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace server;
using servertest::RunServerCommand;

// Reads in binary, so the bytes come back unchanged and "\r\n" in a help file can be compared
// exactly. A file that cannot be opened gives an empty string, not an error, so tests check with
// fs::exists where a file must be absent.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A scratch school folder, held open as the server holds it.
class SchoolFolder : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = std::make_unique<testsupport::ScratchFolder>("school");
        base_ = scratch_->path();
        dir_ = base_ / "school";
        // The school is a subfolder of the scratch folder, so a test can put things beside it in
        // base_, such as link targets or a web folder, and see whether a call wrote outside the
        // school.
        fs::create_directory(dir_);
        // ListClasses, OpenClassFolder and AddClass are all given this descriptor and not a path.
        // O_DIRECTORY makes the open fail on anything but a folder.
        fd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd_, 0);
    }
    // GoogleTest runs this even when an assertion in SetUp failed; fd_ is then still -1, and close
    // only returns an error.
    void TearDown() override {
        ::close(fd_);
        // Removes the scratch folder after the descriptor into it is closed, and before the next
        // test's fixture makes its own.
        scratch_.reset();
    }
    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    fs::path base_;
    fs::path dir_;
    int fd_ = -1;
};

TEST(ClassNames, AreOneToThirtyTwoLowerCaseLettersDigitsAndDashesStartingWithNoDash) {
    // The last name is 26 letters and 6 digits, 32 characters, the longest allowed. "4-" shows
    // that a dash may end a name, though it may not start one.
    for (const char* name : {"4a", "4b", "a", "4-", "class-4-2026", "9", "abcdefghijklmnopqrstuvwxyz012345"}) {
        EXPECT_TRUE(IsClassName(name)) << name;
    }
    // Strings and not char pointers, because one name holds a zero byte: with its length of 4
    // given, all of "4a\0b" is checked, where a pointer would end at "4a", a good name. The name
    // of letters and digits only that ends in 6 has 33 characters, one too many.
    const std::vector<std::string> refused = {"",
                                              "4A",
                                              "Room",
                                              ".",
                                              "..",
                                              ".git",
                                              "4a/",
                                              "4a/..",
                                              "a b",
                                              "4_a",
                                              "4a.b",
                                              "%34a",
                                              "4a\\b",
                                              std::string("4a\0b", 4),
                                              "\xc3\xa4",
                                              "api?x",
                                              "abcdefghijklmnopqrstuvwxyz0123456",
                                              "-",
                                              "-rf",
                                              "--help",
                                              "--web",
                                              "-4a"};
    for (const std::string& name : refused) {
        EXPECT_FALSE(IsClassName(name)) << name;
    }
}

TEST_F(SchoolFolder, OnlyFoldersWithClassNamesAreClassesAndLinksAreNeverFollowed) {
    // The first three are the only good names. The long one has 33 characters (four times 7, and
    // 5), so it fails by length alone, while "Staff", ".git", "a_b" and "-rf" fail by a character
    // or by the leading dash.
    for (const char* name :
         {"4b", "4a", "music-1", "Staff", ".git", "a_b", "toolongtoolongtoolongtoolongtoolo", "-rf"}) {
        fs::create_directory(dir_ / name);
    }
    // A good class name on a plain file: only the kind of the entry can rule it out.
    std::ofstream(dir_ / "notes") << "a file, not a class\n";
    // The two lists differ, so the bytes read further down tell which class's folder was opened.
    std::ofstream(dir_ / "4a" / "numbo.cfg") << "4a's list";
    std::ofstream(dir_ / "4b" / "numbo.cfg") << "4b's list";
    fs::create_directory(base_ / "outside");
    // The four links have good class names too, and each has another kind of target: a class in
    // the same school, a folder outside it, a plain file, and nothing at all.
    fs::create_directory_symlink("4b", dir_ / "4c");
    fs::create_directory_symlink(base_ / "outside", dir_ / "4d");
    fs::create_symlink("notes", dir_ / "4e");
    fs::create_symlink("missing", dir_ / "4f");

    // The expected list is sorted by name. A folder is read in no promised order, so ListClasses
    // has to sort.
    EXPECT_EQ(ListClasses(fd_), (std::vector<std::string>{"4a", "4b", "music-1"}));

    const folder::Opened a = OpenClassFolder(fd_, "4a");
    ASSERT_FALSE(a.error) << a.error.message();
    // Nine bytes is the length of "4a's list", so the read below must fill the buffer exactly.
    std::string bytes(9, '\0');
    // Opened relative to the returned descriptor, which shows that it stands for the class's
    // folder itself and can be used to reach its files.
    const int list = ::openat(a.fd.get(), "numbo.cfg", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(list, 0);
    EXPECT_EQ(::read(list, bytes.data(), bytes.size()), 9);
    ::close(list);
    EXPECT_EQ(bytes, "4a's list");

    struct Refused {
        std::string name;
        std::error_code error;
    };
    // A link gives the same error whether its target is a folder, a file or missing, so the caller
    // learns of the link and not of what it points to. "Staff" and ".git" exist as folders and
    // "4a/.." would lead back to the school, yet all get invalid_argument: the name decides before
    // what is on the disk.
    const std::vector<Refused> refused = {
        {"4c", folder::Error::kSymbolicLink},
        {"4d", folder::Error::kSymbolicLink},
        {"4e", folder::Error::kSymbolicLink},
        {"4f", folder::Error::kSymbolicLink},
        {"notes", std::make_error_code(std::errc::not_a_directory)},
        {"4z", std::make_error_code(std::errc::no_such_file_or_directory)},
        {"Staff", std::make_error_code(std::errc::invalid_argument)},
        {".git", std::make_error_code(std::errc::invalid_argument)},
        {"..", std::make_error_code(std::errc::invalid_argument)},
        {"4a/..", std::make_error_code(std::errc::invalid_argument)},
        {"4A", std::make_error_code(std::errc::invalid_argument)},
    };
    for (const Refused& r : refused) {
        const folder::Opened opened = OpenClassFolder(fd_, r.name);
        EXPECT_EQ(opened.error, r.error) << r.name << ": " << opened.error.message();
        // A refused opening must hand back no descriptor along with its error.
        EXPECT_FALSE(opened.fd.IsOpen()) << r.name;
    }
}

TEST_F(SchoolFolder, TheListStopsAtTheMostClassesOneServerHolds) {
    // The loop runs to kMaxClasses inclusive, making one folder too many. Counting from 10000
    // keeps the numbers equally wide, so that order by name is order by number. Were the limit 3,
    // c10000 to c10003 would be made and c10002 would be the last one listed.
    for (std::size_t i = 0; i <= kMaxClasses; ++i) fs::create_directory(dir_ / ("c" + std::to_string(10000 + i)));
    const std::vector<std::string> classes = ListClasses(fd_);
    ASSERT_EQ(classes.size(), kMaxClasses);
    EXPECT_EQ(classes.front(), "c10000");
    // The folder left out must be the last by name. Cutting the list off before sorting could drop
    // another one, depending on the order the folder is read in.
    EXPECT_EQ(classes.back(), "c" + std::to_string(10000 + kMaxClasses - 1));
}

TEST_F(SchoolFolder, AClassIsMadeWithItsHelpFileAndAPrivatePasswordFileOnce) {
    // The help file's text comes first, then the password's hash, which AddClass writes as it is
    // given.
    const NewClass start{"help text\r\n", "$argon2id$v=19$m=9216,t=4,p=1$salt$hash"};
    ASSERT_TRUE(AddClass(fd_, "4a", start));
    // symlink_status does not follow links, so this holds only for a real folder.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir_ / "4a")));
    EXPECT_EQ(Slurp(dir_ / "4a" / "numbo.hlp"), "help text\r\n");
    // The password file has two lines: the hash, then one naming the class it was made for.
    EXPECT_EQ(Slurp(dir_ / "4a" / "numbo.pwd"), start.passwordHash + "\nfor class 4a\n");
    // Masking with perms::all leaves the nine read, write and execute bits, which must be exactly
    // 0600: nobody but the owner may read the hash.
    EXPECT_EQ(fs::status(dir_ / "4a" / "numbo.pwd").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // A class that is there is left alone, whatever it holds.
    std::ofstream(dir_ / "4a" / "numbo.cfg") << "list";
    // Both the help text and the hash differ from the first call's, so overwriting the password
    // file would show below.
    const folder::Result again = AddClass(fd_, "4a", {"other help", "$argon2id$other"});
    EXPECT_EQ(again.error, std::errc::file_exists);
    EXPECT_EQ(Slurp(dir_ / "4a" / "numbo.pwd"), start.passwordHash + "\nfor class 4a\n");
    EXPECT_EQ(Slurp(dir_ / "4a" / "numbo.cfg"), "list");

    // No help file yet: the running server puts it there.
    ASSERT_TRUE(AddClass(fd_, "4b", {"", "$argon2id$b"}));
    // An empty help text means no file at all, not an empty one.
    EXPECT_FALSE(fs::exists(dir_ / "4b" / "numbo.hlp"));

    // Neither a name outside the pattern nor a link's name makes anything.
    fs::create_directory_symlink(base_, dir_ / "4c");
    EXPECT_EQ(AddClass(fd_, "4c", start).error, std::errc::file_exists);
    // Link 4c points to base_, so a password file written through it would have landed here.
    EXPECT_FALSE(fs::exists(base_ / "numbo.pwd"));
    for (const char* name : {"../escape", "4A", ".hidden", ""}) {
        EXPECT_EQ(AddClass(fd_, name, start).error, std::errc::invalid_argument) << name;
    }
    // This is where "../escape" would lead from the school folder.
    EXPECT_FALSE(fs::exists(base_ / "escape"));
    EXPECT_EQ(ListClasses(fd_), (std::vector<std::string>{"4a", "4b"}));
}

TEST(ClassListPage, ListsEveryClassWithRelativeLinksAndEscapesEveryName) {
    const std::string page = ClassListPage({"4a", "music-1"});
    // The links have no leading slash, so they resolve against the address the page is served at.
    for (const char* part : {"href=\"4a/\">4a</a>", "href=\"4a/drill.html\"", "href=\"4a/setup.html\"",
                             "href=\"music-1/\">music-1</a>", "href=\"numbo.css\"", "class=\"start\""}) {
        EXPECT_NE(page.find(part), std::string::npos) << part;
    }
    // The classes appear in the order they are passed in.
    EXPECT_LT(page.find("4a/"), page.find("music-1/"));
    EXPECT_NE(ClassListPage({}).find("no classes"), std::string::npos);

    // Names the school folder never yields still cannot add markup or send a
    // link elsewhere.
    const std::string hostile = ClassListPage(
        {"<script>x</script>", "\" onmouseover=\"x", "../4b", "javascript:alert(1)", "//evil.example/", "a&b"});
    EXPECT_EQ(hostile.find("<script"), std::string::npos);
    // A quote left as it is would end the href early and turn the rest of the name into an
    // attribute.
    EXPECT_EQ(hostile.find("\" onmouseover"), std::string::npos);
    const std::regex link("href=\"([^\"]*)\"");
    // The iterator refers to both the page and the regex without copying them, so both are named
    // variables that outlive the loop.
    for (auto it = std::sregex_iterator(hostile.begin(), hostile.end(), link); it != std::sregex_iterator(); ++it) {
        const std::string target = (*it)[1];
        // The page's own files, not links made from a class name.
        if (target == "numbo.css" || target == "numbo.png") continue;
        // A relative link one segment deep: "NAME/" or "NAME/page.html".
        EXPECT_TRUE(std::regex_match(target, std::regex("[A-Za-z0-9_%-]+/([a-z]+\\.html)?"))) << target;
    }
    // The hostile names are still shown, as text: they are escaped, not dropped.
    EXPECT_NE(hostile.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(hostile.find("a&amp;b"), std::string::npos);
}

TEST(Options, SchoolCommandLines) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // Three uses of --school pass: serving, which needs --web; --add-class, with or without --web;
    // and --class together with --set-password. Mixing them, or adding an option of another use
    // such as --port, is refused. In the case with --set-password twice, the first could be taken
    // as the class name and the second as the command; it must fail all the same.
    const std::vector<Case> cases = {
        {{"--school", "s", "--web", "w"}, true},
        {{"--school=s", "--web=w", "--bind", "0.0.0.0", "--append-budget", "0", "--trust-proxy", "127.0.0.1"}, true},
        {{"--school", "s", "--add-class", "4a"}, true},
        {{"--school", "s", "--add-class", "4a", "--web", "w"}, true},
        {{"--school", "s", "--class", "4a", "--set-password"}, true},
        {{"--school", "s"}, false},
        {{"--school", "s", "--dir", "c", "--web", "w"}, false},
        {{"--school", "s", "--web", "w", "--password-file", "p"}, false},
        {{"--school", "s", "--set-password"}, false},
        {{"--school", "s", "--class", "4a"}, false},
        {{"--school", "s", "--class", "4a", "--web", "w"}, false},
        {{"--school", "s", "--class", "4a", "--set-password", "--web", "w"}, false},
        {{"--school", "s", "--class", "4a", "--set-password", "--port", "1"}, false},
        {{"--school", "s", "--add-class", "4a", "--set-password"}, false},
        {{"--school", "s", "--add-class", "4a", "--class", "4a"}, false},
        {{"--school", "s", "--add-class", "4a", "--port", "9000"}, false},
        {{"--school", "s", "--add-class", "4A"}, false},
        {{"--school", "s", "--add-class", "../4b"}, false},
        {{"--school", "s", "--add-class", "abcdefghijklmnopqrstuvwxyz0123456"}, false},
        {{"--school", "s", "--class", "4a.b", "--set-password"}, false},
        {{"--school", "s", "--add-class"}, false},
        // Names that read as options make no class.
        {{"--school", "s", "--add-class", "--help"}, false},
        {{"--school", "s", "--add-class", "--web"}, false},
        {{"--school", "s", "--add-class", "-rf"}, false},
        {{"--school", "s", "--add-class", "-"}, false},
        {{"--school", "s", "--add-class=-rf"}, false},
        {{"--school", "s", "--class", "--set-password", "--set-password"}, false},
        {{"--dir", "c", "--add-class", "4a"}, false},
        {{"--dir", "c", "--class", "4a", "--set-password"}, false},
        {{"--add-class", "4a"}, false},
        {{"--dir", "c", "--set-password", "--web", "w"}, false},
    };
    for (const Case& c : cases) {
        // Joins the arguments so that a failure shows which command line it was.
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(ParseOptions(c.args).error.empty(), c.ok) << line << ParseOptions(c.args).error;
    }
    const Options o = ParseOptions({"--school", "s", "--add-class", "4a", "--web", "w"}).options;
    EXPECT_EQ(o.school, "s");
    EXPECT_EQ(o.addClass, "4a");
    EXPECT_EQ(o.web, "w");
    // A school leaves dir empty, which keeps it apart from a server of one class folder.
    EXPECT_TRUE(o.dir.empty());
    EXPECT_EQ(ParseOptions({"--school", "s", "--class", "4b", "--set-password"}).options.className, "4b");
}

// The commands as an administrator runs them.
TEST_F(SchoolFolder, AddingAClassAndChangingItsPassword) {
    const fs::path web = base_ / "web";
    servertest::MakeWebFolder(web);
    std::string err;
    ASSERT_EQ(RunServerCommand({"--school", dir_.string(), "--add-class", "4a", "--web", web.string()},
                               "first-password\n", &err),
              0)
        << err;
    // The help file of a new class is copied from the folder given with --web.
    EXPECT_EQ(Slurp(dir_ / "4a" / "numbo.hlp"), Slurp(web / "numbo.hlp"));
    const std::string first = Slurp(dir_ / "4a" / "numbo.pwd");
    // rfind with position 0 looks only at the start of the string: the file must begin with a
    // hash, not with the password typed.
    EXPECT_EQ(first.rfind("$argon2id$", 0), 0u) << first;

    // Made once; a password too short makes nothing.
    EXPECT_EQ(RunServerCommand({"--school", dir_.string(), "--add-class", "4a"}, "other-password\n", &err), 1);
    EXPECT_NE(err.find("there already"), std::string::npos) << err;
    EXPECT_EQ(Slurp(dir_ / "4a" / "numbo.pwd"), first);
    // "short" has 5 characters, under the 8 the message asks for.
    EXPECT_EQ(RunServerCommand({"--school", dir_.string(), "--add-class", "4b"}, "short\n", &err), 1);
    EXPECT_NE(err.find("8 characters"), std::string::npos) << err;
    // A folder left behind would make the next try at adding 4b fail as being there already.
    EXPECT_FALSE(fs::exists(dir_ / "4b"));

    ASSERT_EQ(RunServerCommand({"--school", dir_.string(), "--class", "4a", "--set-password"}, "second-password\n",
                               &err),
              0)
        << err;
    const std::string second = Slurp(dir_ / "4a" / "numbo.pwd");
    // Compared with the file as it was before, so a command that reports success without writing
    // is caught.
    EXPECT_NE(second, first);
    EXPECT_EQ(second.rfind("$argon2id$", 0), 0u);

    // A class that is missing, or a link in its place, is not written to.
    fs::create_directory(base_ / "elsewhere");
    fs::create_directory_symlink(base_ / "elsewhere", dir_ / "4c");
    EXPECT_EQ(RunServerCommand({"--school", dir_.string(), "--class", "4z", "--set-password"}, "third-password\n",
                               &err),
              1);
    EXPECT_NE(err.find("no class 4z"), std::string::npos) << err;
    EXPECT_EQ(RunServerCommand({"--school", dir_.string(), "--class", "4c", "--set-password"}, "third-password\n",
                               &err),
              1);
    // The exit status alone would not show a write through the link, so the link's target is
    // looked at as well.
    EXPECT_FALSE(fs::exists(base_ / "elsewhere" / "numbo.pwd"));
    EXPECT_EQ(RunServerCommand({"--school", (base_ / "missing").string(), "--add-class", "4a"}, "third-password\n",
                               &err),
              1);
    EXPECT_NE(err.find("school folder"), std::string::npos) << err;

    // A name that reads as an option is refused before anything is made.
    for (const char* name : {"--help", "--web", "-rf", "-"}) {
        // Status 2 is for a command line that is refused as such; the failures above, which come
        // up while a well-formed command is carried out, give 1.
        EXPECT_EQ(RunServerCommand({"--school", dir_.string(), "--add-class", name}, "third-password\n", &err), 2)
            << name;
        EXPECT_NE(err.find("the first a letter or a digit"), std::string::npos) << name << ": " << err;
        EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    }
}

}  // namespace
