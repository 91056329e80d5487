// The student record shared by both programs, and the profile file format:
// "numbo.cfg" is a plain sequence of 117-byte records, little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace profile {

struct OperationSettings {
    std::int16_t range1Low;
    std::int16_t range1High;
    std::int16_t range2Low;
    std::int16_t range2High;
    std::int16_t total;
    std::int16_t order;
    std::int16_t timer;
    std::int16_t sound;
};

// Operations 1..4 are stored at index 0..3: Addition, Subtraction,
// Multiplication, Division.
using Profile = std::array<OperationSettings, 4>;

constexpr int kAddition = 1;
constexpr int kSubtraction = 2;
constexpr int kMultiplication = 3;
constexpr int kDivision = 4;

// Setting j (1..8) of an operation, in record order.
std::int16_t& Setting(OperationSettings& settings, int j);
std::int16_t Setting(const OperationSettings& settings, int j);

constexpr std::size_t kRecordSize = 117;
constexpr std::size_t kNameCapacity = 20;
constexpr std::size_t kProfileOffset = 21;
constexpr std::size_t kColoursOffset = 85;

struct StudentRecord {
    std::string name;  // at most 20 characters
    Profile profile;
    std::array<std::uint16_t, 16> colours;
};

using RecordBytes = std::array<std::uint8_t, kRecordSize>;

// A stored length byte above 20 counts as 20; the bytes after the name are
// not significant.
StudentRecord DecodeRecord(const RecordBytes& bytes);
// Name bytes beyond the name's length are written as blanks.
RecordBytes EncodeRecord(const StudentRecord& record);

const Profile& DefaultProfile();

}  // namespace profile
