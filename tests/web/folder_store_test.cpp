/*
 * Checks the translation of file changes into requests for a browser-side store. A change carries
 * names and an offset but no contents, so RequestFor fetches the bytes through a reader callback,
 * here backed by a small map. The outcome is a request, a request of kind Nothing for names
 * outside the folder, or no value when a needed file cannot be read. The last test fixes which
 * names count as belonging to the folder.
 */
#include "platform/web/folder_store.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using pc::FileChange;
using pc::web::RequestFor;
using pc::web::StoreRequest;
using Kind = StoreRequest::Kind;

// The defaults suit writes and erases; a rename also needs from, and an append needs the offset
// where the new bytes begin.
FileChange Change(FileChange::Kind kind, std::string name, std::string from = {}, std::uint64_t at = 0) {
    FileChange change;
    change.kind = kind;
    change.name = std::move(name);
    change.from = std::move(from);
    change.appendedAt = at;
    return change;
}

TEST(FolderStore, EachChangeBecomesOneRequest) {
    const std::map<std::string, std::string> folder = {
        {"Progress", "start\r\nfinish\r\n"},
        {"numbo.cfg", std::string(234, 'r')},
    };
    // The reader holds the map by reference and reports a missing file as nullopt, which is
    // different from an empty file.
    const pc::web::FileReader read = [&](const std::string& name) -> std::optional<std::string> {
        const auto it = folder.find(name);
        if (it == folder.end()) return std::nullopt;
        return it->second;
    };
    // "start\r\n" is 7 bytes, so an append at 7 sends only "finish\r\n". Offset 99 is past the 15
    // bytes of the file, so the whole file is put and at goes back to 0. A rename whose source is
    // not a folder name also becomes a put, with from left empty. The erased file is not in the
    // map, so an erase must succeed without its contents.
    const struct {
        const char* what;
        FileChange change;
        Kind kind;
        std::string name, from, bytes;
        std::uint64_t at;
    } cases[] = {
        {"a written file goes whole", Change(FileChange::Kind::Written, "numbo.cfg"), Kind::Put, "numbo.cfg", "",
         std::string(234, 'r'), 0},
        {"an append sends the lines added", Change(FileChange::Kind::Appended, "Progress", "", 7), Kind::Append,
         "Progress", "", "finish\r\n", 7},
        {"an append to a new file sends it all", Change(FileChange::Kind::Appended, "Progress", "", 0),
         Kind::Append, "Progress", "", "start\r\nfinish\r\n", 0},
        {"a file shorter than before is stored whole", Change(FileChange::Kind::Appended, "Progress", "", 99),
         Kind::Put, "Progress", "", "start\r\nfinish\r\n", 0},
        {"the durable save's rename moves in one step",
         Change(FileChange::Kind::Renamed, "numbo.cfg", "numbo.cfg.new"), Kind::Move, "numbo.cfg", "numbo.cfg.new",
         std::string(234, 'r'), 0},
        {"an erase removes", Change(FileChange::Kind::Erased, "numbo.cfx"), Kind::Remove, "numbo.cfx", "", "", 0},
        {"a name with a folder part is no classroom file", Change(FileChange::Kind::Written, "../numbo.cfg"),
         Kind::Nothing, "../numbo.cfg", "", "", 0},
        {"a rename from outside the folder puts the file",
         Change(FileChange::Kind::Renamed, "numbo.cfg", "/tmp/x"), Kind::Put, "numbo.cfg", "", std::string(234, 'r'),
         0},
    };
    for (const auto& c : cases) {
        const auto request = RequestFor(c.change, read);
        // ASSERT stops the test here, because the lines below dereference the request.
        ASSERT_TRUE(request) << c.what;
        EXPECT_EQ(request->kind, c.kind) << c.what;
        EXPECT_EQ(request->name, c.name) << c.what;
        EXPECT_EQ(request->from, c.from) << c.what;
        EXPECT_EQ(request->bytes, c.bytes) << c.what;
        EXPECT_EQ(request->at, c.at) << c.what;
    }
    // A changed file that cannot be read back cannot be stored: a failure,
    // which ends the program with a run-time error.
    EXPECT_FALSE(RequestFor(Change(FileChange::Kind::Written, "gone"), read));
    EXPECT_FALSE(RequestFor(Change(FileChange::Kind::Appended, "gone"), read));
}

TEST(FolderStore, OnlyPlainNamesAreFolderNames) {
    // Spaces, capitals and bytes above 0x7F are allowed.
    for (const char* good : {"Progress", "numbo.cfg", "NUMBO.CFX", "a b", "\x82t\x82"}) {
        EXPECT_TRUE(pc::web::IsFolderName(good)) << good;
    }
    // Both kinds of slash are refused wherever they stand, as are control characters, the empty
    // name and the two dot names.
    for (const char* bad : {"", ".", "..", "../Progress", "a/b", "/etc/passwd", "a\\b", "tab\there", "nl\n"}) {
        EXPECT_FALSE(pc::web::IsFolderName(bad)) << bad;
    }
    // The limit is 255 bytes inclusive, tested from both sides.
    EXPECT_FALSE(pc::web::IsFolderName(std::string(256, 'a')));
    EXPECT_TRUE(pc::web::IsFolderName(std::string(255, 'a')));
}

}  // namespace
