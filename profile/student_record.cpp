/*
 * Converts a pupil's record between its stored bytes and a StudentRecord, word by word at fixed
 * offsets, so the struct's layout in memory never reaches the disk. Decoding and encoding find
 * their places through the same SettingOffset and Setting, which keeps the two directions in step.
 * The settings used as defaults are built here too.
 */
#include "profile/student_record.h"

#include <algorithm>

namespace profile {

namespace {

// Low byte first: 0x2C, 0x01 gives 300. The signed cast comes last, so 0xFF, 0xFF gives -1.
std::int16_t ReadWord(const RecordBytes& bytes, std::size_t offset) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
}

void WriteWord(RecordBytes& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// An operation takes 16 bytes, and j counts from 1. Index 3 with j = 8 gives 21 + 48 + 14 = 83, so
// the last word ends just before the colours at 85.
std::size_t SettingOffset(int operationIndex, int j) {
    return kProfileOffset + 16 * static_cast<std::size_t>(operationIndex) + 2 * static_cast<std::size_t>(j - 1);
}

}  // namespace

std::int16_t& Setting(OperationSettings& s, int j) {
    switch (j) {
        case 1: return s.range1Low;
        case 2: return s.range1High;
        case 3: return s.range2Low;
        case 4: return s.range2High;
        case 5: return s.total;
        case 6: return s.order;
        case 7: return s.timer;
        default: return s.sound;
    }
}

std::int16_t Setting(const OperationSettings& s, int j) { return Setting(const_cast<OperationSettings&>(s), j); }

StudentRecord DecodeRecord(const RecordBytes& bytes) {
    StudentRecord record;
    // The length byte can say up to 255; without the cut the name would run on into the settings.
    const std::size_t length = std::min<std::size_t>(bytes[0], kNameCapacity);
    record.name.assign(reinterpret_cast<const char*>(bytes.data() + 1), length);
    for (int op = 0; op < 4; ++op) {
        for (int j = 1; j <= 8; ++j) Setting(record.profile[op], j) = ReadWord(bytes, SettingOffset(op, j));
    }
    for (std::size_t i = 0; i < 16; ++i) {
        record.colours[i] = static_cast<std::uint16_t>(ReadWord(bytes, kColoursOffset + 2 * i));
    }
    return record;
}

RecordBytes EncodeRecord(const StudentRecord& record) {
    RecordBytes bytes{};
    const std::size_t length = std::min(record.name.size(), kNameCapacity);
    bytes[0] = static_cast<std::uint8_t>(length);
    // The editor blanks all 20 name bytes before it writes a loaded name
    // back, so the bytes after the name go out as blanks.
    std::fill_n(bytes.begin() + 1, kNameCapacity, static_cast<std::uint8_t>(' '));
    std::copy_n(record.name.begin(), length, bytes.begin() + 1);
    for (int op = 0; op < 4; ++op) {
        for (int j = 1; j <= 8; ++j) {
            WriteWord(bytes, SettingOffset(op, j), static_cast<std::uint16_t>(Setting(record.profile[op], j)));
        }
    }
    for (std::size_t i = 0; i < 16; ++i) WriteWord(bytes, kColoursOffset + 2 * i, record.colours[i]);
    return bytes;
}

const Profile& DefaultProfile() {
    // Built on the first call and shared by later ones. Division alone differs: its first range
    // starts at 1.
    static const Profile kDefault = [] {
        const OperationSettings standard{0, 9, 0, 9, 100, 0, 5, 2};
        Profile p{standard, standard, standard, standard};
        p[kDivision - 1].range1Low = 1;
        return p;
    }();
    return kDefault;
}

}  // namespace profile
