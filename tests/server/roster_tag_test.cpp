// The teacher's save is one conditional step: GET api/file/numbo.cfg names
// the list it gives with an ETag, and PUT api/roster with If-Match replaces
// only that list (412, nothing written, when the folder holds another: a
// desktop editor or another page saved meanwhile); If-None-Match: * saves
// only into a folder without a list; a save with neither replaces any list.
#include <gtest/gtest.h>

#include <string>

#include "tests/server/server_harness.h"
#include "tests/support/records.h"

namespace {

using namespace servertest;
using testsupport::NumberedPupils;
using testsupport::RosterBytes;

class RosterTag : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site.server->Started());
        cookie = Login(site);
        ASSERT_FALSE(cookie.empty());
        ASSERT_EQ(client.Post("/api/lock", WithCookie(cookie), "", "text/plain")->status, 200);
    }
    // The list's tag as GET gives it ("" when the folder has none).
    std::string TagOfList() {
        const auto r = client.Get("/api/file/numbo.cfg");
        return r && r->status == 200 ? r->get_header_value("ETag") : std::string();
    }
    // PUT api/roster with one condition header (none when `header` is empty):
    // the status and the answer's ETag.
    std::pair<int, std::string> Save(const std::string& list, const std::string& header = {},
                                     const std::string& value = {}) {
        httplib::Headers headers = WithCookie(cookie);
        if (!header.empty()) headers.emplace(header, value);
        const auto r = client.Put("/api/roster", headers, list, "application/octet-stream");
        if (!r) return {0, ""};
        return {r->status, r->get_header_value("ETag")};
    }
    Site site;
    httplib::Client client = site.Client();
    std::string cookie;
};

TEST_F(RosterTag, ASaveReplacesOnlyTheListItNames) {
    const std::string first = RosterBytes(NumberedPupils(2));
    site.room.WriteFile("numbo.cfg", first);
    const std::string tag = TagOfList();
    ASSERT_FALSE(tag.empty());
    EXPECT_EQ(tag, TagOfList()) << "the same list has another tag";

    // Saved against the list it read: the answer names the new list.
    const std::string second = RosterBytes(NumberedPupils(3));
    const auto [status, newTag] = Save(second, "If-Match", tag);
    EXPECT_EQ(status, 204);
    EXPECT_EQ(site.room.ReadFile("numbo.cfg"), second);
    EXPECT_EQ(site.room.ReadFile("numbo.cfx"), first);
    EXPECT_EQ(newTag, TagOfList());
    EXPECT_NE(newTag, tag);

    // A desktop editor saves meanwhile: a save against the old tag writes nothing.
    const std::string desktop = RosterBytes(NumberedPupils(4));
    site.room.WriteFile("numbo.cfg", desktop);
    const auto before = FolderContents(site.room.dir());
    EXPECT_EQ(Save(RosterBytes(NumberedPupils(5)), "If-Match", newTag).first, 412);
    EXPECT_EQ(FolderContents(site.room.dir()), before);
    // Once the teacher has decided, against the list now there, it goes.
    EXPECT_EQ(Save(RosterBytes(NumberedPupils(5)), "If-Match", TagOfList()).first, 204);
    EXPECT_EQ(site.room.ReadFile("numbo.cfx"), desktop);
}

TEST_F(RosterTag, ConditionsOnAFolderWithAndWithoutAList) {
    const std::string list = RosterBytes(NumberedPupils(1));
    // No list yet: If-Match names none there; If-None-Match: * saves the first.
    EXPECT_EQ(Save(list, "If-Match", "\"0123\"").first, 412);
    EXPECT_EQ(Save(list, "If-Match", "*").first, 412);
    EXPECT_FALSE(site.room.Exists("numbo.cfg"));
    EXPECT_EQ(Save(list, "If-None-Match", "*").first, 204);
    EXPECT_EQ(site.room.ReadFile("numbo.cfg"), list);
    // A list there now: If-None-Match: * refuses, "*" matches it, none needs nothing (an import).
    EXPECT_EQ(Save(RosterBytes(NumberedPupils(2)), "If-None-Match", "*").first, 412);
    EXPECT_EQ(site.room.ReadFile("numbo.cfg"), list);
    EXPECT_EQ(Save(RosterBytes(NumberedPupils(2)), "If-Match", "*").first, 204);
    EXPECT_EQ(Save(RosterBytes(NumberedPupils(3))).first, 204);
    EXPECT_EQ(site.room.ReadFile("numbo.cfg"), RosterBytes(NumberedPupils(3)));
    // A tag among others in the list matches; a mangled one does not.
    const std::string tag = TagOfList();
    EXPECT_EQ(Save(list, "If-Match", "\"other\", " + tag).first, 204);
    EXPECT_EQ(Save(list, "If-Match", TagOfList().substr(1)).first, 412);
}

}  // namespace
