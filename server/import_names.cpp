/*
 * Adds the names of a file to a classroom's pupil list: it reads the names, takes the editor's
 * lock, loads the list, merges and saves. The lock comes before the list is read, so what is saved
 * builds on a list read under the lock. A step that fails prints its reason to standard error and
 * returns 1. The summary on standard output comes only after a successful save, or when there was
 * nothing to save.
 */
#include "server/import_names.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

#include "folder/lock_file.h"
#include "folder/names.h"
#include "folder/read.h"
#include "profile/name_list.h"
#include "profile/roster_file.h"
#include "profile/student_record.h"
#include "server/classroom_files.h"

namespace server {

namespace {

constexpr char kProgram[] = "numbo-server: ";
// The editor loads the first 200 records of a list of any size; a list far
// larger than that is no list the programs wrote.
constexpr std::size_t kMaxListBytes = 1u << 20;

// The list as the editor loads it: its first 200 whole records, names in
// capitals; a missing list, or one without a whole record, is the one
// record of the default profile.
std::vector<profile::StudentRecord> LoadedList(const std::string& bytes) {
    std::vector<profile::StudentRecord> list;
    // The test asks for a whole record from `at` on, so a cut-off tail is dropped: a file of two
    // and a half records gives two.
    for (std::size_t at = 0; at + profile::kRecordSize <= bytes.size() &&
                             list.size() < static_cast<std::size_t>(profile::kRosterCapacity);
         at += profile::kRecordSize) {
        profile::RecordBytes record{};
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), profile::kRecordSize, record.begin());
        list.push_back(profile::DecodeRecord(record));
        for (char& c : list.back().name) {
            // Only a to z change, by their distance of 32 from the capitals ('a' is 97, 'A' is
            // 65); digits, blanks and bytes above 127 stay as they are.
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        }
    }
    if (list.empty()) list.push_back(profile::NewPupilTemplate({}));
    return list;
}

}  // namespace

int ImportNamesCommand(int classroom, const std::string& shown, const std::string& namesFile) {
    std::string names;
    // A non-zero error code enters the branch. AT_FDCWD makes a relative path start at the working
    // directory, not at the classroom folder.
    if (const std::error_code error = folder::ReadFile(AT_FDCWD, namesFile, profile::kMaxNamesFileBytes, &names,
                                                       folder::Links::kFollow)) {
        const std::string why = error == std::errc::file_too_large
                                    ? profile::ProblemText(profile::NamesFileProblem::kTooLarge)
                                    : error.message();
        std::fprintf(stderr, "%scannot read the names file %s: %s; nothing was imported\n", kProgram,
                     namesFile.c_str(), why.c_str());
        return 1;
    }
    // The editor's lock, as a desktop numbo-setup or the teacher's page takes it.
    const folder::LockFile lock = folder::TakeLockFile(classroom,
                                                       folder::FindName(classroom, profile::kLockFileName));
    // Only a busy lock stops the import; with another state it goes on. `lock` is a local of the
    // whole function, so it lives past the save below.
    if (lock.state == folder::LockState::kBusy) {
        std::fprintf(stderr,
                     "%sthe student list of %s is open in an editor (numbo-setup or the teacher's page): close it "
                     "and try again; nothing was imported\n",
                     kProgram, shown.c_str());
        return 1;
    }
    const FolderFile roster = ReadFolderFile(classroom, profile::kRosterFileName, kMaxListBytes);
    // Another state goes on with the bytes it has: with none, LoadedList supplies the default
    // record and the names are added to that.
    if (roster.state == FolderFile::State::kTooLarge || roster.state == FolderFile::State::kFailed) {
        std::fprintf(stderr, "%scannot read %s/%s%s; nothing was imported\n", kProgram, shown.c_str(),
                     profile::kRosterFileName,
                     roster.state == FolderFile::State::kTooLarge ? ": it is larger than any list of pupils" : "");
        return 1;
    }
    std::vector<profile::StudentRecord> list = LoadedList(roster.bytes);
    const profile::NamesImport import = profile::AddNames(list, names);
    if (import.problem != profile::NamesFileProblem::kNone) {
        std::fprintf(stderr, "%s%s is no file of pupils' names: %s; nothing was imported\n", kProgram,
                     namesFile.c_str(), profile::ProblemText(import.problem).c_str());
        return 1;
    }
    // When no name was added the roster is not written, and the return is still 0. Otherwise the
    // whole of `list` is encoded again, not just the new records, because the save takes the
    // complete contents.
    if (!import.added.empty()) {
        std::string records;
        for (const profile::StudentRecord& record : list) {
            const profile::RecordBytes bytes = profile::EncodeRecord(record);
            records.append(bytes.begin(), bytes.end());
        }
        if (SaveRosterFile(classroom, records, {}, shown) != SaveOutcome::kSaved) {
            std::fprintf(stderr, "%scannot save %s/%s; nothing was imported\n", kProgram, shown.c_str(),
                         profile::kRosterFileName);
            return 1;
        }
    }
    std::printf("%sadded %zu %s to %s/%s%s\n", kProgram, import.added.size(),
                import.added.size() == 1 ? "pupil" : "pupils", shown.c_str(), profile::kRosterFileName,
                import.added.empty() ? "" : " (the list before is numbo.cfx):");
    for (const std::string& name : import.added) std::printf("  %s\n", name.c_str());
    if (!import.refused.empty()) std::printf("%srefused %zu:\n", kProgram, import.refused.size());
    for (const profile::RefusedName& refused : import.refused) {
        std::printf("  line %zu, \"%s\": %s\n", refused.entry.line, profile::ShownName(refused.entry.text).c_str(),
                    profile::RefusalText(refused).c_str());
    }
    return 0;
}

}  // namespace server
