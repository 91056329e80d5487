// Fuzzes the editor's roster loading: the fuzzed bytes are "numbo.cfg".
// LoadRoster must take the first 200 whole records (names in capitals) or,
// with no whole record, write the one-record default file; a save must then
// write exactly the roster and keep the loaded file as "numbo.cfx"; a new
// name must never go beyond slot 200.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/runtime.h"
#include "profile/student_record.h"
#include "setup/roster.h"

namespace {

constexpr std::size_t kRecord = profile::kRecordSize;

std::string Encoded(const profile::StudentRecord& record) {
    const profile::RecordBytes bytes = profile::EncodeRecord(record);
    return std::string(bytes.begin(), bytes.end());
}

// Slot `i` (from 1) as the loaded file's record `i` should read: the name
// (length byte, at most 20) in capitals, the 48 words as stored.
bool SlotMatches(int i, const std::uint8_t* record) {
    const profile::StudentRecord& slot = setup::Slot(i);
    const std::size_t length = record[0] < 20 ? record[0] : 20;
    if (slot.name.size() != length) return false;
    for (std::size_t k = 0; k < length; ++k) {
        char ch = static_cast<char>(record[1 + k]);
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (slot.name[k] != ch) return false;
    }
    for (int op = 0; op < 4; ++op) {
        for (int j = 1; j <= 8; ++j) {
            const std::size_t at = 21 + 16 * static_cast<std::size_t>(op) + 2 * static_cast<std::size_t>(j - 1);
            const auto word = static_cast<std::int16_t>(record[at] | (record[at + 1] << 8));
            if (profile::Setting(slot.profile[static_cast<std::size_t>(op)], j) != word) return false;
        }
    }
    for (std::size_t c = 0; c < 16; ++c) {
        if (slot.colours[c] != (record[85 + 2 * c] | (record[86 + 2 * c] << 8))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::InScratchFolder scratch;
    std::remove("numbo.cfx");
    fuzz::WriteFile("numbo.cfg", data, size);
    pc::headless::HeadlessBackend backend({}, {});
    pc::Attach(&backend);
    setup::roster.count = 0;

    try {
        setup::LoadRoster();
    } catch (const pc::ProgramExit&) {
        fuzz::Broken("LoadRoster ended the program");
    }

    const std::string loaded = fuzz::ReadFile("numbo.cfg");
    const std::size_t whole = size / kRecord;
    if (whole == 0) {
        if (loaded != Encoded(setup::DefaultRecord())) fuzz::Broken("no default file for a file without a record");
        if (setup::roster.count != 1 || Encoded(setup::Slot(1)) != loaded) fuzz::Broken("default roster");
    } else {
        if (loaded.size() != size || loaded.compare(0, size, reinterpret_cast<const char*>(data), size) != 0) {
            fuzz::Broken("loading changed the file");
        }
        const std::size_t expected = whole < 200 ? whole : 200;
        if (setup::roster.count != static_cast<std::int16_t>(expected)) fuzz::Broken("wrong number of records");
        for (std::size_t i = 1; i <= expected; ++i) {
            if (!SlotMatches(static_cast<int>(i), data + (i - 1) * kRecord)) fuzz::Broken("a slot differs");
        }
    }

    try {
        setup::SaveRoster();
    } catch (const pc::ProgramExit&) {
        fuzz::Broken("SaveRoster ended the program");
    }
    std::string roster;
    for (int i = 1; i <= setup::roster.count; ++i) roster += Encoded(setup::Slot(i));
    if (fuzz::ReadFile("numbo.cfg") != roster) fuzz::Broken("the saved file is not the roster");
    if (fuzz::ReadFile("numbo.cfx") != loaded) fuzz::Broken("the backup is not the loaded file");

    // A name that sorts after every other one: appended while there is room.
    const std::int16_t count = setup::roster.count;
    setup::workingRecord = setup::DefaultRecord();
    setup::workingRecord.name = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
    bool duplicate = false;
    for (int i = 1; i <= count; ++i) duplicate |= setup::Slot(i).name == setup::workingRecord.name;
    const bool stored = setup::StoreWorkingRecord();
    const std::int16_t grown = static_cast<std::int16_t>(duplicate ? count : count + 1);
    if (count == setup::kRosterCapacity && !duplicate) {
        if (stored || setup::roster.count != count) fuzz::Broken("a 201st student was stored");
    } else if (!stored || setup::roster.count != grown) {
        fuzz::Broken("a student was not stored though there was room");
    }
    pc::Attach(nullptr);
    return 0;
}
