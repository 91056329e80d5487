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

}  // namespace setup
