#include "server/classroom_files.h"

#include <cstdint>
#include <cstdio>
#include <system_error>

#include "folder/names.h"
#include "folder/read.h"
#include "folder/write.h"
#include "server/body_checks.h"
#include "setup/roster.h"

namespace server {

namespace {

// The previous list becomes the backup first; "numbo.cfg" itself is only
// ever replaced by the rename of a complete new file. The backup is copied
// from the descriptor that was opened and checked: a link renamed over
// "numbo.cfg" meanwhile cannot lead the copy to a file the server may read.
folder::Result SaveWithBackup(int dir, std::string_view records) {
    const std::string roster = folder::FindName(dir, setup::kRosterFileName);
    const folder::Opened previous = folder::OpenPlainFile(dir, roster);
    if (previous.error && previous.error != std::errc::no_such_file_or_directory) return {previous.error, roster};
    if (previous.fd.IsOpen()) {
        const std::string backup = folder::FindName(dir, setup::kBackupFileName);
        if (folder::Result copied = folder::ReplaceWithCopy(dir, backup, previous.fd.get()); !copied) return copied;
    }
    return folder::ReplaceFile(dir, roster, records);
}

}  // namespace

FolderFile ReadFolderFile(int dir, std::string_view name, std::size_t maxBytes) {
    FolderFile file;
    const folder::Opened opened = folder::OpenPlainFile(dir, folder::FindName(dir, std::string(name)));
    if (opened.error) return file;
    if (static_cast<std::uint64_t>(opened.info.st_size) > maxBytes) {
        file.state = FolderFile::State::kTooLarge;
        return file;
    }
    const std::error_code error = folder::ReadAll(opened.fd.get(), maxBytes, &file.bytes);
    if (!error) {
        file.state = FolderFile::State::kOk;
    } else {
        file.state = error == std::errc::file_too_large ? FolderFile::State::kTooLarge : FolderFile::State::kFailed;
    }
    return file;
}

std::string_view ServedFolderName(std::string_view requested) {
    for (std::string_view name : {std::string_view(setup::kRosterFileName), std::string_view(kHelpFileName)}) {
        if (folder::SameIgnoringCase(requested, name)) return name;
    }
    return {};
}

bool SaveRosterFile(int dir, std::string_view records, const std::string& shown) {
    if (!IsRosterBody(records.size())) return false;
    const folder::Result saved = SaveWithBackup(dir, records);
    if (!saved) {
        std::fprintf(stderr, "numbo-server: cannot save %s%s: %s\n", shown.empty() ? "" : (shown + "/").c_str(),
                     setup::kRosterFileName, saved.Text().c_str());
    }
    return static_cast<bool>(saved);
}

void ProvideHelpFile(int dir, std::string_view bytes, const std::string& shown) {
    if (bytes.empty() || folder::Exists(dir, folder::FindName(dir, kHelpFileName))) return;
    if (const folder::Result written = folder::ReplaceFile(dir, kHelpFileName, bytes); !written) {
        std::fprintf(stderr, "numbo-server: cannot provide %s%s: %s\n", shown.empty() ? "" : (shown + "/").c_str(),
                     kHelpFileName, written.Text().c_str());
    }
}

}  // namespace server
