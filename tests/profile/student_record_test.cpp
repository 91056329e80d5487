/*
 * Pins down the byte layout of a student record, and the fixed lengths of the banner lines and
 * colour names. The record tests start from a default record, encode it, and then either read the
 * bytes at literal offsets or decode them again. The layout they fix is a length byte, 20 name
 * bytes, four groups of eight 16-bit settings from offset 21, and 16 colour words from offset 85.
 * Changing the order or width of a field breaks these offsets.
 */
#include <gtest/gtest.h>

#include "profile/banner.h"
#include "profile/drill_colours.h"
#include "profile/student_record.h"

namespace {

using profile::DecodeRecord;
using profile::EncodeRecord;
using profile::RecordBytes;
using profile::StudentRecord;

// Low byte first. The cast to int16_t restores the sign, so the bytes 00 80 read as -32768.
int Word(const RecordBytes& b, std::size_t offset) {
    return static_cast<std::int16_t>(b[offset] | (b[offset + 1] << 8));
}

StudentRecord DefaultRecord(const std::string& name) {
    StudentRecord r{name, profile::DefaultProfile(), profile::kDrillDefaultColours};
    return r;
}

TEST(StudentRecord, DefaultRecordHasTheDocumentedBytes) {
    const RecordBytes b = EncodeRecord(DefaultRecord("ANNA"));
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[1]), 4), "ANNA");
    const int addition[8] = {0, 9, 0, 9, 100, 0, 5, 2};
    for (int j = 0; j < 8; ++j) EXPECT_EQ(Word(b, 21 + 2 * j), addition[j]) << "setting " << j + 1;
    // Division is the fourth group, at 21 + 3 * 16 = 69. Its eighth setting follows at 69 + 14 =
    // 83.
    EXPECT_EQ(b[69], 1);  // Division range1Low
    EXPECT_EQ(b[70], 0);
    EXPECT_EQ(Word(b, 83), 2);      // Division sound
    EXPECT_EQ(Word(b, 85), 0x40);   // first colour word
    EXPECT_EQ(Word(b, 115), 0x0C);  // last colour word
}

TEST(StudentRecord, RoundTripKeepsNegativeSettingsAndHighColourBytes) {
    StudentRecord r = DefaultRecord("ZED");
    // The two ends of the 16-bit range, which would not survive a narrower or unsigned reading.
    r.profile[2].timer = -32768;
    r.profile[3].sound = 32767;
    r.profile[1].range2High = -1;
    // The two bytes differ, so a lost high byte or a swapped pair would show.
    r.colours[7] = 0x1234;
    const StudentRecord back = DecodeRecord(EncodeRecord(r));
    EXPECT_EQ(back.name, "ZED");
    EXPECT_EQ(back.profile[2].timer, -32768);
    EXPECT_EQ(back.profile[3].sound, 32767);
    EXPECT_EQ(back.profile[1].range2High, -1);
    EXPECT_EQ(back.colours[7], 0x1234);
}

TEST(StudentRecord, NameLengthAbove20CountsAs20AndTailBytesAreIgnored) {
    RecordBytes b = EncodeRecord(DefaultRecord("ABCDEFGHIJKLMNOPQRST"));
    b[0] = 255;
    EXPECT_EQ(DecodeRecord(b).name, "ABCDEFGHIJKLMNOPQRST");
    // The other 18 letters are still in the name field, but the length byte alone decides where
    // the name ends.
    b[0] = 2;
    EXPECT_EQ(DecodeRecord(b).name, "AB");
    b[0] = 0;
    EXPECT_EQ(DecodeRecord(b).name, "");
}

TEST(StudentRecord, SettingIndexFollowsRecordOrder) {
    // Each field holds its own position, counted from 1, so a swapped pair would show at once.
    profile::OperationSettings s{1, 2, 3, 4, 5, 6, 7, 8};
    for (int j = 1; j <= 8; ++j) EXPECT_EQ(profile::Setting(s, j), j);
}

TEST(Banner, LinesHaveTheirFixedLengths) {
    EXPECT_EQ(profile::BuildBannerLine1().size(), 46u);
    EXPECT_EQ(profile::BuildBannerLine2().size(), 51u);
    EXPECT_EQ(std::string(profile::kTitleLine), "Numbotron v 3.5     Jan, 1992");
}

TEST(DrillColours, NamesAreTwentyCharacters) {
    for (const char* name : profile::kDrillElementNames) EXPECT_EQ(std::string(name).size(), 20u) << name;
    EXPECT_EQ(std::string(profile::kDrillElementNames[15]), "Error Warning Text  ");
}

}  // namespace
