/*
 * Checks how a change to a file in the folder turns into a request to the page's storage. KindOf
 * decides from the change alone, while RequestFor also takes what the storage needs and a reader,
 * and fetches bytes through that reader only when they are needed. An in-memory Folder stands
 * behind the reader and logs the reads, so the tests check what was read as well as what was sent.
 * IsFolderName, the rule for plain names, is run against a table kept in a text file beside this
 * one.
 */
#include "platform/web/folder_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using pc::FileChange;
using pc::web::RequestFor;
using pc::web::StoreRequest;
using Kind = StoreRequest::Kind;

// Builds a change in one expression for the tables below. The from argument is the old name of a
// rename, and at is the offset where appended bytes begin; other kinds leave both at their
// defaults.
FileChange Change(FileChange::Kind kind, std::string name, std::string from = {}, std::uint64_t at = 0) {
    FileChange change;
    change.kind = kind;
    change.name = std::move(name);
    change.from = std::move(from);
    change.appendedAt = at;
    return change;
}

// The folder as the page's memory holds it; every read is kept, with where it started.
struct Folder {
    // Progress is 15 bytes long: 7 for the first line with its CR LF and 8 for the second. An
    // append at 7 therefore covers exactly the second line.
    std::map<std::string, std::string> files = {
        {"Progress", "start\r\nfinish\r\n"},
        {"numbo.cfg", std::string(234, 'r')},
    };
    std::vector<std::pair<std::string, std::uint64_t>> reads;
    // The returned reader holds a pointer to this Folder, so the Folder must outlive it and must
    // not be moved while it is in use.
    pc::web::FileReader Reader() {
        return [this](const std::string& name, std::uint64_t from) -> std::optional<std::string> {
            // The read is logged before the lookup, so failed reads are in the list too.
            reads.emplace_back(name, from);
            const auto it = files.find(name);
            // An offset past the end counts as a failed read; without this test substr would
            // throw. An offset equal to the size is allowed and gives an empty string.
            if (it == files.end() || it->second.size() < from) return std::nullopt;
            return it->second.substr(static_cast<std::size_t>(from));
        };
    }
};

TEST(FolderStore, EachChangeBecomesOneRequest) {
    using Need = pc::web::StoreNeed;
    using Reads = std::vector<std::pair<std::string, std::uint64_t>>;
    // The change and need are the input, and the fields from kind on are what must come out. For
    // the append at 99, the 15-byte file makes the first read fail, so a second read from 0
    // follows and the request becomes a Put with at back to 0.
    const struct {
        const char* what;
        FileChange change;
        Need need;
        Kind kind;
        std::string name, from, bytes;
        std::uint64_t at;
        Reads reads;  // what was read of the folder, and from where
    } cases[] = {
        {"a written file goes whole",
         Change(FileChange::Kind::Written, "numbo.cfg"),
         Need::Bytes,
         Kind::Put,
         "numbo.cfg",
         "",
         std::string(234, 'r'),
         0,
         {{"numbo.cfg", 0}}},
        {"an append reads and sends only the lines added",
         Change(FileChange::Kind::Appended, "Progress", "", 7),
         Need::Bytes,
         Kind::Append,
         "Progress",
         "",
         "finish\r\n",
         7,
         {{"Progress", 7}}},
        {"an append to a new file sends it all",
         Change(FileChange::Kind::Appended, "Progress", "", 0),
         Need::Bytes,
         Kind::Append,
         "Progress",
         "",
         "start\r\nfinish\r\n",
         0,
         {{"Progress", 0}}},
        {"a file shorter than before is stored whole",
         Change(FileChange::Kind::Appended, "Progress", "", 99),
         Need::Bytes,
         Kind::Put,
         "Progress",
         "",
         "start\r\nfinish\r\n",
         0,
         {{"Progress", 99}, {"Progress", 0}}},
        {"the durable save's rename moves in one step, with the bytes for a storage that needs them",
         Change(FileChange::Kind::Renamed, "numbo.cfg", "numbo.cfg.new"),
         Need::Bytes,
         Kind::Move,
         "numbo.cfg",
         "numbo.cfg.new",
         std::string(234, 'r'),
         0,
         {{"numbo.cfg", 0}}},
        {"a storage that moves inside itself gets the rename without reading the file",
         Change(FileChange::Kind::Renamed, "numbo.cfg", "numbo.cfg.new"),
         Need::Name,
         Kind::Move,
         "numbo.cfg",
         "numbo.cfg.new",
         "",
         0,
         {}},
        {"a storage that does not use a file is asked nothing and nothing is read",
         Change(FileChange::Kind::Written, "numbo.cfg"),
         Need::Nothing,
         Kind::Nothing,
         "numbo.cfg",
         "",
         "",
         0,
         {}},
        {"an erase removes",
         Change(FileChange::Kind::Erased, "numbo.cfx"),
         Need::Bytes,
         Kind::Remove,
         "numbo.cfx",
         "",
         "",
         0,
         {}},
        {"a name with a folder part is no classroom file",
         Change(FileChange::Kind::Written, "../numbo.cfg"),
         Need::Bytes,
         Kind::Nothing,
         "../numbo.cfg",
         "",
         "",
         0,
         {}},
        {"a rename from outside the folder puts the file",
         Change(FileChange::Kind::Renamed, "numbo.cfg", "/tmp/x"),
         Need::Bytes,
         Kind::Put,
         "numbo.cfg",
         "",
         std::string(234, 'r'),
         0,
         {{"numbo.cfg", 0}}},
    };
    for (const auto& c : cases) {
        // A new Folder for each case starts the read log empty.
        Folder folder;
        const auto request = RequestFor(c.change, c.need, folder.Reader());
        // An empty result means failure, which is different from a request of kind Nothing. The
        // test must stop here, because the lines below dereference the request.
        ASSERT_TRUE(request) << c.what;
        EXPECT_EQ(request->kind, c.kind) << c.what;
        EXPECT_EQ(request->name, c.name) << c.what;
        EXPECT_EQ(request->from, c.from) << c.what;
        EXPECT_EQ(request->bytes, c.bytes) << c.what;
        EXPECT_EQ(request->at, c.at) << c.what;
        // The whole log is compared, in order, so an extra read fails the case even when the
        // request itself is right.
        EXPECT_EQ(folder.reads, c.reads) << c.what;
    }
    // A changed file that cannot be read back cannot be stored: a failure,
    // which ends the program with a run-time error.
    Folder folder;
    EXPECT_FALSE(RequestFor(Change(FileChange::Kind::Written, "gone"), pc::web::StoreNeed::Bytes, folder.Reader()));
    // The append starts at 0 here, so the missing file is what fails, not a short one, and sending
    // the whole file instead cannot help.
    EXPECT_FALSE(RequestFor(Change(FileChange::Kind::Appended, "gone"), pc::web::StoreNeed::Bytes, folder.Reader()));
}

// The kind a storage is asked about, before anything is read.
TEST(FolderStore, KindOfAChangeIsKnownBeforeReading) {
    // No reader is passed, so the answer rests on the change alone. An append is therefore Append
    // here, though RequestFor may still turn it into a Put once it finds the file too short. A
    // rename from /tmp/x is a Put because its old name is not a plain folder name.
    const std::pair<FileChange, Kind> cases[] = {
        {Change(FileChange::Kind::Written, "numbo.cfg"), Kind::Put},
        {Change(FileChange::Kind::Appended, "Progress", "", 7), Kind::Append},
        {Change(FileChange::Kind::Erased, "numbo.cfx"), Kind::Remove},
        {Change(FileChange::Kind::Renamed, "numbo.cfg", "numbo.cfg.new"), Kind::Move},
        {Change(FileChange::Kind::Renamed, "numbo.cfg", "/tmp/x"), Kind::Put},
        {Change(FileChange::Kind::Written, "a/b"), Kind::Nothing},
    };
    for (const auto& [change, kind] : cases) EXPECT_EQ(pc::web::KindOf(change), kind) << change.name << change.from;
}

// The names and answers of tests/web/folder_names.txt, which the pages'
// copy of the rule (web/host.js's isFolderName) is checked against too.
TEST(FolderStore, OnlyPlainNamesAreFolderNames) {
    // The table is looked up beside this source file through __FILE__, so the source tree must
    // still be in place when the test runs.
    std::ifstream table(std::filesystem::path(__FILE__).parent_path() / "folder_names.txt");
    ASSERT_TRUE(table) << "tests/web/folder_names.txt is missing";
    int cases = 0;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        // Each line is yes or no, a space, then the name as hex digits. Hex lets the table hold
        // names with spaces or control bytes, and a line with nothing after the space stands for
        // the empty name.
        const std::size_t space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        const std::string answer = line.substr(0, space);
        const std::string hex = line.substr(space + 1);
        ASSERT_TRUE((answer == "yes" || answer == "no") && hex.size() % 2 == 0) << line;
        std::string name;
        for (std::size_t at = 0; at < hex.size(); at += 2) {
            // Two digits make one byte, so 41 gives the letter A.
            name += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
        }
        EXPECT_EQ(pc::web::IsFolderName(name), answer == "yes") << line;
        ++cases;
    }
    // A table of nothing but comments and blank lines would otherwise pass without checking a
    // single name.
    EXPECT_GT(cases, 0) << "the table holds no names";
}

}  // namespace
