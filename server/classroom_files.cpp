#include "server/classroom_files.h"

#include <sodium.h>

#include <cstdint>
#include <cstdio>
#include <system_error>

#include "folder/names.h"
#include "folder/read.h"
#include "folder/write.h"
#include "profile/roster_file.h"
#include "server/body_checks.h"
#include "server/shipped_help.h"
#include "server/web_files.h"

namespace server {

namespace {

// The previous list becomes the backup first; "numbo.cfg" itself is only
// ever replaced by the rename of a complete new file. The backup is copied
// from the descriptor that was opened and checked: a link renamed over
// "numbo.cfg" meanwhile cannot lead the copy to a file the server may read.
// A list larger than any the server serves has no tag a page could know.
constexpr std::size_t kMaxTaggedList = 1u << 20;

// Whether the list opened as `previous` (not open: none) is the one `condition` names.
bool Meets(const SaveCondition& condition, const folder::Opened& previous) {
    if (condition.ifMatch.empty() && condition.ifNoneMatch.empty()) return true;
    std::string tag;
    if (previous.fd.IsOpen()) {
        std::string bytes;
        if (folder::ReadAll(previous.fd.get(), kMaxTaggedList, &bytes)) return false;
        tag = ContentTag(bytes);
    }
    if (!condition.ifMatch.empty() && (tag.empty() || !MatchesEtag(condition.ifMatch, tag))) return false;
    return condition.ifNoneMatch.empty() || tag.empty() || !MatchesEtag(condition.ifNoneMatch, tag);
}

folder::Result SaveWithBackup(int dir, std::string_view records, const SaveCondition& condition, bool* met) {
    const std::string roster = folder::FindName(dir, profile::kRosterFileName);
    const folder::Opened previous = folder::OpenPlainFile(dir, roster);
    if (previous.error && previous.error != std::errc::no_such_file_or_directory) return {previous.error, roster};
    *met = Meets(condition, previous);
    if (!*met) return {};
    if (previous.fd.IsOpen()) {
        const std::string backup = folder::FindName(dir, profile::kBackupFileName);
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
    for (std::string_view name : {std::string_view(profile::kRosterFileName), std::string_view(kHelpFileName)}) {
        if (folder::SameIgnoringCase(requested, name)) return name;
    }
    return {};
}

std::string ContentTag(std::string_view bytes) {
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                       0);
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return std::string("\"") + hex + "\"";
}

SaveOutcome SaveRosterFile(int dir, std::string_view records, const SaveCondition& condition,
                           const std::string& shown) {
    if (!IsRosterBody(records.size())) return SaveOutcome::kFailed;
    bool met = true;
    const folder::Result saved = SaveWithBackup(dir, records, condition, &met);
    if (!saved) {
        std::fprintf(stderr, "numbo-server: cannot save %s%s: %s\n", shown.empty() ? "" : (shown + "/").c_str(),
                     profile::kRosterFileName, saved.Text().c_str());
        return SaveOutcome::kFailed;
    }
    return met ? SaveOutcome::kSaved : SaveOutcome::kChanged;
}

void ProvideHelpFile(int dir, std::string_view bytes, const std::string& shown) {
    if (bytes.empty()) return;
    // (The name as the folder spells it, so that a NUMBO.HLP is replaced, not
    // joined by a second file.)
    const std::string name = folder::FindName(dir, kHelpFileName);
    if (folder::Exists(dir, name)) {
        // The one there came with an earlier version: this version's help
        // takes its place. A help file of the school's own (or anything but a
        // plain file) stays.
        const FolderFile there = ReadFolderFile(dir, name, kMaxWebFile);
        if (there.state != FolderFile::State::kOk || there.bytes == bytes || !IsShippedHelp(there.bytes)) return;
    }
    if (const folder::Result written = folder::ReplaceFile(dir, name, bytes); !written) {
        std::fprintf(stderr, "numbo-server: cannot provide %s%s: %s\n", shown.empty() ? "" : (shown + "/").c_str(),
                     name.c_str(), written.Text().c_str());
    }
}

}  // namespace server
