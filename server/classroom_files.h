// The classroom folder as the server reads and writes it, through a
// descriptor of the folder. Names are found without regard to letter case,
// as the programs find them. Only plain files are read: a symbolic link or a
// pipe put in place of a file (the folder may be on a share pupils write to)
// is treated as missing rather than followed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace server {

inline constexpr char kProgressFileName[] = "Progress";
// The drill's line for every answer, appended beside Progress.
inline constexpr char kAnswersLogName[] = "Answers";
inline constexpr char kHelpFileName[] = "numbo.hlp";

struct FolderFile {
    enum class State { kOk, kMissing, kTooLarge, kFailed } state = State::kMissing;
    std::string bytes;
};

// The whole file `name` of the folder, if it is a plain file of at most
// `maxBytes`.
FolderFile ReadFolderFile(int folder, std::string_view name, std::size_t maxBytes);

// The names the folder serves (GET /api/file/NAME), matched without regard
// to case; the name as the folder's programs spell it, or empty.
std::string_view ServedFolderName(std::string_view requested);

// The entity tag of a folder file's bytes (a quoted hash): GET api/file
// sends it, and a save names the list it replaces by it.
std::string ContentTag(std::string_view bytes);

// Which list a save may replace, as the request's If-Match and If-None-Match
// say (empty: no condition): the one with that tag, or none ("*" in
// If-None-Match). A save without either replaces any list (an import).
struct SaveCondition {
    std::string ifMatch;
    std::string ifNoneMatch;
};

enum class SaveOutcome { kSaved, kChanged, kFailed };

// Saves a roster as numbo-setup saves it, when the list in the folder is the
// one `condition` names (kChanged, nothing written, when it is not): the
// previous "numbo.cfg" is kept as "numbo.cfx", copied from the very
// descriptor that was checked, and the new one is written under a temporary
// name, flushed and renamed over "numbo.cfg". kFailed, with the previous
// "numbo.cfg" in place and the failure on the log, when that fails or
// "numbo.cfg" is not a plain file (the log names the file in `shown`, the
// folder's path).
SaveOutcome SaveRosterFile(int folder, std::string_view records, const SaveCondition& condition = {},
                           const std::string& shown = {});

// Puts the help file into the folder when it has none, as the desktop
// launcher does, so the programs in the browser find it there; replaces one
// that an earlier version shipped (server/shipped_help.h), and keeps any
// other, a help file the school wrote itself. The log names the file in
// `shown`, the folder's path.
void ProvideHelpFile(int folder, std::string_view bytes, const std::string& shown = {});

}  // namespace server
