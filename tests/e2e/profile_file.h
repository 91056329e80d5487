// Building "numbo.cfg" contents for the scripted runs.
#pragma once

#include <string>
#include <vector>

#include "profile/drill_colours.h"
#include "profile/student_record.h"

namespace e2e {

inline profile::StudentRecord Pupil(const std::string& name) {
    // The pupil starts from default settings and colours; a test changes the fields it needs
    // before encoding.
    return {name, profile::DefaultProfile(), profile::kDrillDefaultColours};
}

inline std::string ProfileFile(const std::vector<profile::StudentRecord>& records) {
    std::string bytes;
    for (const auto& r : records) {
        // Records follow one another in the given order with nothing between them, so no pupils
        // means an empty file.
        const auto b = profile::EncodeRecord(r);
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    return bytes;
}

}  // namespace e2e
