#include "setup/names_import.h"

#include <vector>

#include "platform/keyboard.h"
#include "setup/roster.h"

namespace setup {

namespace {

bool listWaiting = false;
bool namesArrived = false;
// The scan code of the key that wakes the list: one no keyboard sends.
constexpr std::uint8_t kWakeScanCode = 0xFF;

}  // namespace

void SetListWaiting(bool waiting) { listWaiting = waiting; }
bool ListWaiting() { return listWaiting; }

profile::NamesImport AddNamesToRoster(std::string_view file) {
    std::vector<profile::StudentRecord> list(roster.slots.begin(), roster.slots.begin() + roster.count);
    profile::NamesImport import = profile::AddNames(list, file);
    if (import.added.empty()) return import;
    std::copy(list.begin(), list.end(), roster.slots.begin());
    roster.count = static_cast<std::int16_t>(list.size());
    listSaved = false;
    namesArrived = true;
    pc::kbd::PushExtended(kWakeScanCode);
    return import;
}

bool TakeNamesArrived() {
    const bool arrived = namesArrived;
    namesArrived = false;
    return arrived;
}

NamesOutcome TakeNamesFile(std::string_view file, bool tooLarge, std::string* report) {
    profile::NamesFileProblem problem = profile::NamesFileProblem::kTooLarge;
    if (!tooLarge) profile::ReadNamesFile(file, &problem);
    *report = profile::ProblemText(problem);
    if (problem == profile::NamesFileProblem::kNotText) return NamesOutcome::NotText;
    if (problem != profile::NamesFileProblem::kNone) return NamesOutcome::Refused;
    // Only the student list waiting for a key takes names: a dialog or the
    // edit screen holds a slot of the list meanwhile.
    if (!ListWaiting()) return NamesOutcome::Busy;
    const profile::NamesImport import = AddNamesToRoster(file);
    *report = profile::ImportSummary(import);
    return import.added.empty() ? NamesOutcome::NoneAdded : NamesOutcome::Added;
}

}  // namespace setup
