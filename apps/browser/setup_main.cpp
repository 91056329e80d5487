// numbo-setup in a web page (setup.html).
#include <emscripten.h>

#include <string>

#include "platform/web/browser/web_backend.h"
#include "profile/name_list.h"
#include "profile/student_record.h"
#include "setup/names_import.h"
#include "setup/program.h"
#include "setup/roster.h"

// The editor takes the folder's lock and reads the list before its first
// picture; served by numbo-server, it starts once the teacher has logged in.
int main() { return pc::web::RunInPage(setup::Program, pc::web::FolderFill::kBeforeStart); }

// The page asks before it is left while the list holds unsaved changes.
extern "C" EMSCRIPTEN_KEEPALIVE int numbo_web_unsaved() { return setup::listSaved ? 0 : 1; }

namespace {
std::string listOnShow;
}

// The list on show as a save writes numbo.cfg, for the page's "Download the
// list" while a save waits for storage: its size; the bytes are then at
// numbo_web_list_bytes().
extern "C" EMSCRIPTEN_KEEPALIVE int numbo_web_list() {
    listOnShow.clear();
    for (int i = 1; i <= setup::roster.count; ++i) {
        const profile::RecordBytes record = profile::EncodeRecord(setup::Slot(i));
        listOnShow.append(record.begin(), record.end());
    }
    return static_cast<int>(listOnShow.size());
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* numbo_web_list_bytes() { return listOnShow.data(); }

// Import of a file of pupils' names (profile/name_list.h) into the list on
// show. The page asks for room for the file's `size` bytes and writes them
// there (no room, 0, for a file larger than any names file), then calls
// numbo_web_add_names. Its answer: setup::NamesOutcome; the words
// for the page are then at numbo_web_names_report() (UTF-8).
namespace {
std::string namesFile;
bool namesTooLarge = false;
std::string namesReport;
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE char* numbo_web_names_room(int size) {
    namesTooLarge = size < 0 || static_cast<std::size_t>(size) > profile::kMaxNamesFileBytes;
    namesFile.assign(namesTooLarge ? 0 : static_cast<std::size_t>(size), '\0');
    return namesTooLarge ? nullptr : namesFile.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE int numbo_web_add_names() {
    return static_cast<int>(setup::TakeNamesFile(namesFile, namesTooLarge, &namesReport));
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* numbo_web_names_report() { return namesReport.c_str(); }
