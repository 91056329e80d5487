/*
 * Makes student records that tests can tell apart, and converts lists of them to and from the
 * bytes of a roster file.
 */
#include "tests/support/records.h"

#include <algorithm>
#include <cstdio>

#include "profile/drill_colours.h"

namespace testsupport {

profile::StudentRecord Pupil(const std::string& name) {
    return {name, profile::DefaultProfile(), profile::kDrillDefaultColours};
}

// Records are joined with no count or separator, so ParseRoster finds them again by their fixed
// size alone.
std::string RosterBytes(const std::vector<profile::StudentRecord>& records) {
    std::string bytes;
    for (const auto& r : records) {
        const auto b = profile::EncodeRecord(r);
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    return bytes;
}

std::vector<profile::StudentRecord> ParseRoster(const std::string& bytes) {
    std::vector<profile::StudentRecord> records;
    // The sum avoids an unsigned wrap when the input is shorter than one record; such input gives
    // an empty list.
    for (std::size_t at = 0; at + profile::kRecordSize <= bytes.size(); at += profile::kRecordSize) {
        profile::RecordBytes b{};
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), profile::kRecordSize, b.begin());
        records.push_back(profile::DecodeRecord(b));
    }
    return records;
}

std::vector<profile::StudentRecord> NumberedPupils(int count) {
    std::vector<profile::StudentRecord> records;
    for (int i = 1; i <= count; ++i) {
        char name[16];
        // Three digits keep text order equal to number order, S099 before S100, for up to 999
        // pupils.
        std::snprintf(name, sizeof name, "S%03d", i);
        records.push_back(Pupil(name));
        // Each pupil's own Addition total, so records cannot be mistaken for each other.
        records.back().profile[0].total = static_cast<std::int16_t>(i);
    }
    return records;
}

}  // namespace testsupport
