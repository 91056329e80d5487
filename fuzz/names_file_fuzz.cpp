// Fuzzes a file of pupils' names: the first byte says how many pupils the
// list holds before (0 to 200), the rest is the file. AddNames must keep the
// list at most 200 records, add exactly the names it says it added, each 1
// to 20 characters of 0x20-0x7D with no small letter and no blank at either
// end, give every other name of the file a reason, never make two pupils of
// one name, and change nothing for a file it refuses whole.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "profile/drill_colours.h"
#include "profile/name_list.h"
#include "profile/roster_file.h"

namespace {

bool StoredName(const std::string& name) {
    if (name.empty() || name.size() > profile::kNameCapacity || name.front() == ' ' || name.back() == ' ') {
        return false;
    }
    for (const char c : name) {
        if (c < 0x20 || c > 0x7D || (c >= 'a' && c <= 'z')) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t before = data[0] % (profile::kRosterCapacity + 1);
    std::vector<profile::StudentRecord> list;
    for (std::size_t i = 0; i < before; ++i) {
        list.push_back({"P" + std::to_string(1000 + i), profile::DefaultProfile(), profile::kDrillDefaultColours});
    }
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    const profile::NamesImport import = profile::AddNames(list, file);
    if (import.problem != profile::NamesFileProblem::kNone) {
        if (list.size() != before || !import.added.empty() || !import.refused.empty()) {
            fuzz::Broken("a refused file changed the list");
        }
        return 0;
    }
    if (list.size() > static_cast<std::size_t>(profile::kRosterCapacity)) fuzz::Broken("more than 200 pupils");
    if (list.size() != before + import.added.size()) fuzz::Broken("the list grew by other than the names added");
    std::set<std::string> names;
    for (const auto& record : list) {
        if (!names.insert(record.name).second) fuzz::Broken("two pupils of one name");
    }
    for (const std::string& name : import.added) {
        if (!StoredName(name) || names.count(name) == 0) fuzz::Broken("an added name that the editor cannot store");
    }
    profile::NamesFileProblem problem = profile::NamesFileProblem::kNone;
    const std::size_t entries = profile::ReadNamesFile(file, &problem).size();
    if (entries != import.added.size() + import.refused.size()) fuzz::Broken("a name neither added nor refused");
    for (const auto& refused : import.refused) {
        if (profile::RefusalText(refused).empty()) fuzz::Broken("a refusal without a reason");
    }
    if (profile::ImportSummary(import).empty()) fuzz::Broken("no summary");
    return 0;
}
