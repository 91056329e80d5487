// The student roster: every record of "numbo.cfg" in memory, the record the
// add and edit screens work on, the selected slot, and whether the roster
// holds changes that are not on disk yet.
#pragma once

#include <array>
#include <cstdint>

#include "profile/name_list.h"
#include "profile/roster_file.h"
#include "profile/student_record.h"

namespace setup {

using profile::kBackupFileName;
using profile::kRosterCapacity;
using profile::kRosterFileName;

using profile::kDefaultRecordName;

struct Roster {
    std::array<profile::StudentRecord, kRosterCapacity> slots;  // slot i at index i - 1
    std::int16_t count = 0;
};

extern Roster roster;
extern profile::StudentRecord workingRecord;
extern std::int16_t currentIndex;  // selected slot, from 1
extern bool listSaved;             // no change since loading or the last save

// Slot `index` of the roster, from 1.
profile::StudentRecord& Slot(int index);

// Names compare as unsigned bytes; a prefix sorts first.
bool NameLess(const std::string& a, const std::string& b);

// Reads "numbo.cfg" (at most 200 records, names in capitals). A missing file,
// or one without a whole record, is replaced by a one-record default file. A
// file that exists but cannot be opened ends the program with the run-time
// error, so it is never overwritten.
void LoadRoster();

// Writes the roster to "numbo.cfg", keeping the previous file as "numbo.cfx".
// The new file is written and flushed to disk under a temporary name and then
// renamed into place, so "numbo.cfg" is always either the whole previous
// roster or the whole new one. A failure ends the program with the run-time
// error and leaves the previous "numbo.cfg" in place.
void SaveRoster();

// Stores `workingRecord`: replaces the first record of the same name wherever
// it stands, else inserts it in name order.
// Returns false, storing nothing, when the name is new and the roster is full.
bool StoreWorkingRecord();

// Removes slot `index` (1 <= index <= count, count > 1).
void RemoveStudent(std::int16_t index);

// The record a new file starts with: the default profile and the drill's
// default colours.
profile::StudentRecord DefaultRecord();

}  // namespace setup
