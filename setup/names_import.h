// A class list brought into the running editor: the names of a text or CSV
// file (profile/name_list.h) added to the roster in memory, unsaved, as Add
// leaves a new pupil. The page hands the file over while the student list
// waits for a key; the list then shows itself anew with the names in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "profile/name_list.h"

namespace setup {

// ShowStudentList's answer when names came in while it waited: show the
// list again (no key a person types gives it as an action).
constexpr std::uint8_t kListChanged = 0xFF;

// The student list marks the time it waits for a key; only then may names
// come in (no dialog holds a slot of the roster meanwhile).
void SetListWaiting(bool waiting);
bool ListWaiting();

// Adds the names of `file` to the roster (listSaved false when any went in)
// and, when the roster changed, puts a key into the keyboard buffer that
// wakes the waiting student list; TakeNamesArrived() then tells it to show
// the list again. The caller checks ListWaiting() first.
profile::NamesImport AddNamesToRoster(std::string_view file);

// Whether names came in since the last call.
bool TakeNamesArrived();

// What a names file handed to the running editor came to (the page's
// numbo_web_add_names answers it; web/protocol.js names the same numbers).
enum class NamesOutcome : int {
    Added = 1,      // names went into the list on show, which is unsaved now
    NoneAdded = 2,  // every name of the file was refused
    Refused = 3,    // the file is empty, too large, or holds no names
    NotText = 4,    // no text at all: the page says what it lacks as a numbo.cfg
    Busy = 5,       // the editor is not at its student list
};

// Takes a names file (`tooLarge`: it was larger than any names file, and
// `file` holds none of it) into the roster if the student list waits;
// `report` gets the words for the teacher (ImportSummary, or the file's
// problem).
NamesOutcome TakeNamesFile(std::string_view file, bool tooLarge, std::string* report);

}  // namespace setup
