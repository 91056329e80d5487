/*
 * Feeds names files, given as byte strings, to AddNames and checks what becomes of a pupil list.
 * AddNames changes the list in place and returns a report: the names added, the entries refused,
 * and one problem for the file as a whole. The parameter cases cover files that can be read. The
 * plain tests after them cover the settings a new pupil gets, a full list, files turned down
 * whole, and the text ImportSummary makes from a report. Records are built by Pupil, so a test
 * sets only the fields it is about.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profile/drill_colours.h"
#include "profile/name_list.h"
#include "profile/roster_file.h"

namespace {

using profile::AddNames;
using profile::NamesFileProblem;
using profile::Refusal;
using profile::StudentRecord;

// A record with the built-in settings. The name is taken as given, without upper-casing, which
// lets a case put a lower-case name on the list.
StudentRecord Pupil(const std::string& name) {
    return StudentRecord{name, profile::DefaultProfile(), profile::kDrillDefaultColours};
}

std::vector<std::string> Names(const std::vector<StudentRecord>& list) {
    std::vector<std::string> names;
    for (const StudentRecord& r : list) names.push_back(r.name);
    return names;
}

// A flat copy of one refusal in the report, so that whole vectors can be compared. The text is as
// the file has it, letter case included, and the line counts from 1.
struct Refused {
    std::string text;
    std::size_t line;
    Refusal why;
    bool operator==(const Refused&) const = default;
};

// One file with the list it meets and what must come of it. The expected added names are in file
// order and upper case, whereas after gives the order of the list itself: "ben" before "anna" in
// the file still ends as ANNA, BEN.
struct FileCase {
    const char* label;
    std::string file;
    std::vector<std::string> list;  // before
    std::vector<std::string> added;
    std::vector<Refused> refused;
    std::vector<std::string> after;
};

// GoogleTest finds this by argument lookup and uses it to print a mismatch, such as "ben@4#" and
// the number of the reason. It has to stay in the namespace of Refused.
std::ostream& operator<<(std::ostream& out, const Refused& r) {
    return out << r.text << "@" << r.line << "#" << static_cast<int>(r.why);
}

// Shows a failing case by its label in place of a dump of the struct's bytes.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.label; }

// The instantiation below puts a prefix on the suite's name, Files/NamesFile, so the plain
// NamesFile tests further down form a suite of their own.
class NamesFile : public testing::TestWithParam<FileCase> {};

TEST_P(NamesFile, AddsWhatItShouldAndRefusesTheRest) {
    const FileCase& c = GetParam();
    std::vector<StudentRecord> list;
    for (const std::string& name : c.list) list.push_back(Pupil(name));
    const profile::NamesImport import = AddNames(list, c.file);
    // A refused name is no problem of the file: the problem stays kNone even where every name is
    // turned down.
    EXPECT_EQ(import.problem, NamesFileProblem::kNone);
    EXPECT_EQ(import.added, c.added);
    std::vector<Refused> refused;
    for (const auto& r : import.refused) refused.push_back({r.entry.text, r.entry.line, r.why});
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(Names(list), c.after);
}

const std::vector<std::string> kDefaultOnly = {"*** DEFAULT PROFILE"};

INSTANTIATE_TEST_SUITE_P(
    Files, NamesFile,
    testing::Values(
        FileCase{"plain list, mixed case, blanks around, CR LF, blank lines",
                 "  ben \r\n\r\nanna\r\n   \r\nCarl Maria\r\n",
                 kDefaultOnly,
                 {"BEN", "ANNA", "CARL MARIA"},
                 {},
                 {"*** DEFAULT PROFILE", "ANNA", "BEN", "CARL MARIA"}},
        FileCase{"no line end after the last name; UTF-8 mark",
                 "\xEF\xBB\xBFzoe\nadam",
                 {},
                 {"ZOE", "ADAM"},
                 {},
                 {"ADAM", "ZOE"}},
        FileCase{"CSV: the first column", "Anna,4a,12\nBen,4a,11\n", {}, {"ANNA", "BEN"}, {}, {"ANNA", "BEN"}},
        FileCase{"CSV: a \"name\" header in another column, semicolons",
                 "Class;NAME;Age\n4a;Anna;9\n4a;;9\n4b;Ben\n4c\n",
                 {},
                 {"ANNA", "BEN"},
                 {},
                 {"ANNA", "BEN"}},
        FileCase{"tab separated, header in any case",
                 "id\tName\r\n1\tAnna\r\n2\tBen\r\n",
                 {},
                 {"ANNA", "BEN"},
                 {},
                 {"ANNA", "BEN"}},
        FileCase{"quoted fields: separators, doubled quotes, a line break inside",
                 "\"Smith, Anna\",x\n\"Ben \"\"B\"\"\",y\n\"Carl\nDee\",z\nEve,w\n",
                 {},
                 {"SMITH, ANNA", "BEN \"B\"", "EVE"},
                 {{"Carl\nDee", 3, Refusal::kUntypable}},
                 {"BEN \"B\"", "EVE", "SMITH, ANNA"}},
        FileCase{"too long names; exactly 20 goes in",
                 "ABCDEFGHIJKLMNOPQRST\nABCDEFGHIJKLMNOPQRSTU\n",
                 {},
                 {"ABCDEFGHIJKLMNOPQRST"},
                 {{"ABCDEFGHIJKLMNOPQRSTU", 2, Refusal::kTooLong}},
                 {"ABCDEFGHIJKLMNOPQRST"}},
        FileCase{"characters sign-on cannot type",
                 "J\xC3\x96RG\nna~me\nbad\x96\nok}\n",
                 {},
                 {"OK}"},
                 {{"J\xC3\x96RG", 1, Refusal::kUntypable},
                  {"na~me", 2, Refusal::kUntypable},
                  {"bad\x96", 3, Refusal::kUntypable}},
                 {"OK}"}},
        FileCase{"duplicates in the file and with the list, letter case aside",
                 "anna\nBen\nANNA\nben\ncarl\n",
                 {"*** DEFAULT PROFILE", "BEN"},
                 {"ANNA", "CARL"},
                 {{"Ben", 2, Refusal::kOnList}, {"ANNA", 3, Refusal::kTwiceInFile}, {"ben", 4, Refusal::kOnList}},
                 {"*** DEFAULT PROFILE", "ANNA", "BEN", "CARL"}},
        FileCase{"the list's names in lower case count too",
                 "Anna\n",
                 {"anna"},
                 {},
                 {{"Anna", 1, Refusal::kOnList}},
                 {"anna"}},
        FileCase{"a header line only names the column", "name\nname\n", {}, {"NAME"}, {}, {"NAME"}},
        FileCase{"UTF-16 with its mark (a spreadsheet's \"Unicode text\")",
                 std::string("\xFF\xFE"
                             "A\0n\0n\0a\0\r\0\n\0B\0\x16\x01\n\0",
                             20),
                 {},
                 {"ANNA"},
                 {{"B\xC4\x96", 2, Refusal::kUntypable}},
                 {"ANNA"}}),
    [](const testing::TestParamInfo<FileCase>& info) { return "case" + std::to_string(info.index); });

TEST(NamesFile, ANewPupilTakesTheDefaultProfilesSettings) {
    StudentRecord defaults = Pupil("*** DEFAULT PROFILE");
    defaults.profile[2].total = 30;
    defaults.colours[4] = 0x1E;
    // The default record is put second on purpose: AddNames has to find it by its name, not by its
    // place.
    std::vector<StudentRecord> list{Pupil("ADA"), defaults};
    list[0].profile[2].total = 70;  // the first record is not the template
    ASSERT_EQ(AddNames(list, "Zed\n").added.size(), 1u);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].name, "ZED");
    EXPECT_EQ(list[2].profile[2].total, 30);
    EXPECT_EQ(list[2].colours[4], 0x1E);

    // Without one, the built-in default profile and the drill's colours.
    std::vector<StudentRecord> bare{Pupil("ADA")};
    // Makes ADA differ from the built-in profile, so the 100 below can't have been copied from the
    // record that happens to be there.
    bare[0].profile[0].total = 10;
    AddNames(bare, "Zed\n");
    EXPECT_EQ(bare[1].profile[0].total, 100);
    EXPECT_EQ(bare[1].profile[3].range1Low, 1);
    EXPECT_EQ(bare[1].colours, profile::kDrillDefaultColours);
}

TEST(NamesFile, AFullListTakesNoMore) {
    std::vector<StudentRecord> list;
    // Leaves exactly one free place: ANNA takes it, and the two names after her are refused, not
    // dropped in silence.
    for (int i = 0; i < profile::kRosterCapacity - 1; ++i) list.push_back(Pupil("P" + std::to_string(1000 + i)));
    const profile::NamesImport import = AddNames(list, "anna\nben\ncarl\n");
    EXPECT_EQ(import.added, std::vector<std::string>{"ANNA"});
    ASSERT_EQ(import.refused.size(), 2u);
    EXPECT_EQ(import.refused[0].why, Refusal::kListFull);
    EXPECT_EQ(import.refused[1].why, Refusal::kListFull);
    EXPECT_EQ(list.size(), static_cast<std::size_t>(profile::kRosterCapacity));
}

TEST(NamesFile, FilesThatAreNoNamesFilesChangeNothing) {
    // Files that are turned down as a whole. Where the bytes include zeros the length is given, or
    // the string would end at the first one. "\x04" and "ANNA" are separate literals because the A
    // would otherwise be read as one more hex digit. The last two cases are readable text, one of
    // them even with a name column, but hold no name.
    const struct {
        std::string file;
        NamesFileProblem problem;
    } cases[] = {
        {"", NamesFileProblem::kEmpty},
        {std::string(profile::kMaxNamesFileBytes + 1, 'a'), NamesFileProblem::kTooLarge},
        {std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), NamesFileProblem::kNotText},
        {"\x89PNG\r\n\x1A\n", NamesFileProblem::kNotText},  // the end-of-file mark only ends a file
        {std::string("\x04"
                     "ANNA",
                     5) +
             std::string(112, ' '),
         NamesFileProblem::kNotText},  // a numbo.cfg
        {"\r\n  \n\t\n", NamesFileProblem::kNoNames},
        {"Class,Name\n4a,\n", NamesFileProblem::kNoNames},
    };
    for (const auto& c : cases) {
        std::vector<StudentRecord> list{Pupil("ADA")};
        const profile::NamesImport import = AddNames(list, c.file);
        EXPECT_EQ(import.problem, c.problem) << c.file.substr(0, 20);
        EXPECT_TRUE(import.added.empty());
        EXPECT_EQ(Names(list), std::vector<std::string>{"ADA"});
        // A problem must also have words to show to the user.
        EXPECT_FALSE(profile::ProblemText(c.problem).empty());
    }
}

TEST(NamesFile, TheSummarySaysEachRefusalAndWhy) {
    std::vector<StudentRecord> list{Pupil("BEN")};
    const std::string text = profile::ImportSummary(
        AddNames(list, "anna\nben\nMaximilian Alexander Schmidt\nJ\xC3\x96RG\n"));
    // The 20 characters are the whole first sentence, so the singular "pupil" is checked too.
    EXPECT_EQ(text.substr(0, 20), "Added 1 pupil: ANNA.");
    EXPECT_NE(text.find("\"ben\" (line 2): the list has that name already"), std::string::npos) << text;
    // 10 + 1 + 9 + 1 + 7 characters, with both blanks counted.
    EXPECT_NE(text.find("(line 3): it has 28 characters; a name has at most 20"), std::string::npos) << text;
    // The reason quotes the character that can't be typed as its full two-byte UTF-8 sequence, not
    // as a single byte.
    EXPECT_NE(text.find("\"J\xC3\x96RG\" (line 4): it holds \"\xC3\x96\""), std::string::npos) << text;
    // The escape byte makes the file no text at all: nothing else is read.
    std::vector<StudentRecord> other;
    EXPECT_EQ(AddNames(other, "anna\n\x1b[31m\n").problem, NamesFileProblem::kNotText);
}

// Text from the file is made fit to show before it goes into the summary. Of the 60 letters 40 are
// kept, followed by "...", so a run of 41 must not occur. The bytes C2 85 are U+0085, a control
// character, and appear as the replacement character U+FFFD.
TEST(NamesFile, RefusedTextIsShownPrintableAndCut) {
    std::vector<StudentRecord> list;
    const std::string text = profile::ImportSummary(AddNames(list, std::string(60, 'x') + "\na\xC2\x85\n"));
    EXPECT_EQ(text.find(std::string(41, 'x')), std::string::npos);
    EXPECT_NE(text.find(std::string(40, 'x') + "...\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"a\xEF\xBF\xBD\" (line 2)"), std::string::npos) << text;
}

}  // namespace
