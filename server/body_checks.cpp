/*
 * Judges bodies by their bytes and sizes alone, keeping no state between calls.
 */
#include "server/body_checks.h"

#include "profile/roster_file.h"
#include "profile/student_record.h"

namespace server {

BodyCheck CheckProgressBody(std::string_view body) {
    if (body.size() > kMaxProgressBody) return BodyCheck::kTooLarge;
    if (body.empty()) return BodyCheck::kMalformed;
    std::size_t lineLength = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const auto c = static_cast<unsigned char>(body[i]);
        if (c == '\r') {
            // A CR passes only with its LF right behind it, and both are skipped together; a lone
            // LF is refused below as a control byte.
            if (i + 1 >= body.size() || body[i + 1] != '\n') return BodyCheck::kMalformed;
            ++i;
            lineLength = 0;
            continue;
        }
        if (c < 0x20 || c == 0x7F) return BodyCheck::kMalformed;
        if (++lineLength > kMaxLogLine) return BodyCheck::kMalformed;
    }
    // Every line ended, so the last byte is the LF of a CR LF.
    return lineLength == 0 ? BodyCheck::kOk : BodyCheck::kMalformed;
}

bool IsRosterBody(std::size_t size) {
    // Zero needs its own test, since 0 % 117 is 0 as well. 23,400 bytes (200 records) pass, 23,401
    // do not.
    return size > 0 && size % profile::kRecordSize == 0 && size / profile::kRecordSize <= profile::kRosterCapacity;
}

std::size_t MaxRosterBody() { return profile::kRecordSize * static_cast<std::size_t>(profile::kRosterCapacity); }

std::size_t WholeLinesLength(std::string_view content) {
    const std::size_t lastEnd = content.rfind('\n');
    // "ab", CR, LF, "cd" gives 4; content without an LF gives 0.
    return lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
}

}  // namespace server
