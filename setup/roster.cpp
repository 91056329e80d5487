#include "setup/roster.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/runtime.h"
#include "profile/drill_colours.h"
#include "setup/durable_file.h"
#include "toolkit/text_format.h"

namespace setup {

Roster roster;
profile::StudentRecord workingRecord;
std::int16_t currentIndex = 1;
bool listSaved = true;

profile::StudentRecord& Slot(int index) { return roster.slots[static_cast<std::size_t>(index - 1)]; }

bool NameLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

profile::StudentRecord DefaultRecord() {
    profile::StudentRecord record;
    record.name = kDefaultRecordName;
    record.profile = profile::DefaultProfile();
    std::copy(profile::kDrillDefaultColours.begin(), profile::kDrillDefaultColours.end(), record.colours.begin());
    return record;
}

namespace {

std::vector<profile::RecordBytes> EncodedRoster() {
    std::vector<profile::RecordBytes> records;
    for (int i = 1; i <= roster.count; ++i) records.push_back(profile::EncodeRecord(Slot(i)));
    return records;
}

// Opens the roster file for reading. Returns false when it is missing or
// holds no whole record; any other failure to open ends the program.
bool OpenRosterFile(pc::files::RecordFile& file) {
    const int error = file.TryOpenRead(kRosterFileName);
    if (error == pc::kFileNotFound || error == pc::kPathNotFound) return false;
    if (error != 0) pc::RuntimeError(error, std::string("opening ") + kRosterFileName + " for reading");
    if (file.Eof()) {
        file.Close();
        return false;
    }
    return true;
}

}  // namespace

void LoadRoster() {
    pc::files::RecordFile file(profile::kRecordSize);
    if (!OpenRosterFile(file)) {
        ReplaceWithRecords(kRosterFileName, {profile::EncodeRecord(DefaultRecord())});
        if (!OpenRosterFile(file)) pc::RuntimeError(pc::kDiskReadError, std::string("reading ") + kRosterFileName);
    }
    roster.count = 0;
    profile::RecordBytes bytes{};
    while (!file.Eof() && roster.count < kRosterCapacity) {
        file.Read(bytes.data());
        ++roster.count;
        profile::StudentRecord& record = Slot(roster.count);
        record = profile::DecodeRecord(bytes);
        record.name = toolkit::UpperText(record.name);
    }
    file.Close();
}

void SaveRoster() {
    const std::vector<profile::RecordBytes> records = EncodedRoster();
    // The previous file becomes the backup first; "numbo.cfg" itself is only
    // ever replaced by the rename of a complete new file.
    if (pc::files::Exists(kRosterFileName)) ReplaceWithCopy(kRosterFileName, kBackupFileName);
    ReplaceWithRecords(kRosterFileName, records);
    listSaved = true;
}

bool StoreWorkingRecord() {
    // A record of that name is replaced wherever it stands, so a file that is
    // not in name order never gains a second record of one name.
    for (int i = 1; i <= roster.count; ++i) {
        if (Slot(i).name == workingRecord.name) {
            Slot(i) = workingRecord;
            listSaved = false;
            return true;
        }
    }
    int p = 1;
    while (p <= roster.count && NameLess(Slot(p).name, workingRecord.name)) ++p;
    if (roster.count >= kRosterCapacity) return false;
    for (int i = roster.count; i >= p; --i) Slot(i + 1) = Slot(i);
    ++roster.count;
    Slot(p) = workingRecord;
    listSaved = false;
    return true;
}

void RemoveStudent(std::int16_t index) {
    for (int i = index + 1; i <= roster.count; ++i) Slot(i - 1) = Slot(i);
    --roster.count;
    listSaved = false;
}

}  // namespace setup
