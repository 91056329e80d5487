// A class list brought into the running editor: the names of a text or CSV
// file (profile/name_list.h) added to the roster in memory, unsaved, as Add
// leaves a new pupil. The page hands the file over while the student list
// waits for a key; the list then shows itself anew with the names in it.
#pragma once

#include <cstdint>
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

}  // namespace setup
