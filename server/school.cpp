/*
 * Finds, lists and makes the class folders inside a school folder, working relative to the
 * school's open descriptor. The name pattern guards each way in: a name is tested before it is
 * opened or made, and a listing skips entries that do not fit it. Making a class is a sequence of
 * steps that is undone when a later one fails.
 */
#include "server/school.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "folder/write.h"
#include "server/classroom_files.h"
#include "server/password.h"

namespace server {

// The empty test must come first, as front() needs at least one character.
bool IsClassName(std::string_view name) {
    if (name.empty() || name.size() > kMaxClassName) return false;
    const auto letterOrDigit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    // A leading '-' would make the name read as an option (--add-class
    // --help, a folder "-rf" given to a shell).
    if (!letterOrDigit(name.front())) return false;
    return std::all_of(name.begin(), name.end(), [&](char c) { return letterOrDigit(c) || c == '-'; });
}

folder::Opened OpenClassFolder(int school, std::string_view name) {
    if (!IsClassName(name)) {
        folder::Opened refused;
        refused.error = std::make_error_code(std::errc::invalid_argument);
        return refused;
    }
    return folder::OpenSubfolder(school, std::string(name));
}

std::vector<std::string> ListClasses(int school, std::size_t most) {
    std::vector<std::string> classes;
    // A descriptor of its own: the directory stream reads and closes it.
    const int listing = ::openat(school, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return classes;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return classes;
    }
    while (const dirent* entry = ::readdir(entries)) {
        // This also drops "." and "..", since a dot is not in the pattern.
        if (!IsClassName(entry->d_name)) continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems do not report an entry's type, so it is asked for here. Without
        // following links, a link to a folder counts as a link and is left out, as it is when the
        // type is known.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            isFolder = ::fstatat(school, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder) classes.emplace_back(entry->d_name);
    }
    ::closedir(entries);
    // The directory is read in no fixed order, so sorting must come before the cut: with "4b",
    // "4a", "5a" and most = 2, "4a" and "4b" stay.
    std::sort(classes.begin(), classes.end());
    if (classes.size() > most) classes.resize(most);
    return classes;
}

folder::Result AddClass(int school, std::string_view name, const NewClass& start) {
    const std::string folderName(name);
    if (!IsClassName(name)) return {std::make_error_code(std::errc::invalid_argument), folderName};
    // The mode is the umask's to narrow, as for every file the server makes;
    // the folder takes its group from a set-group-ID school folder.
    if (::mkdirat(school, folderName.c_str(), 0777) != 0) return {folder::LastError(), folderName};
    // Defined only once mkdirat has succeeded, so a class that was there before is never touched
    // by it. The files go first because AT_REMOVEDIR takes only an empty folder. The first failure
    // is the one returned, its name put under the class: "numbo.pwd" becomes "4a/numbo.pwd", an
    // empty name just "4a".
    auto undo = [&](folder::Result failed) {
        const folder::Opened made = folder::OpenSubfolder(school, folderName);
        if (made.fd.IsOpen()) {
            folder::RemovePlainFile(made.fd.get(), kHelpFileName);
            folder::RemovePlainFile(made.fd.get(), kPasswordFileName);
        }
        ::unlinkat(school, folderName.c_str(), AT_REMOVEDIR);
        failed.name = folderName + (failed.name.empty() ? "" : "/" + failed.name);
        return failed;
    };
    const folder::Opened made = folder::OpenSubfolder(school, folderName);
    if (made.error) return undo({made.error, ""});
    // With no help file given, none is written and the class starts without one.
    if (!start.helpFile.empty()) {
        if (folder::Result written = folder::ReplaceFile(made.fd.get(), kHelpFileName, start.helpFile); !written) {
            return undo(written);
        }
    }
    // The owner is written with the hash, tying the password file to this class.
    const std::string hashFile = PasswordFileText(start.passwordHash, ClassOwner(name));
    if (folder::Result written = folder::ReplacePrivateFile(made.fd.get(), kPasswordFileName, hashFile); !written) {
        return undo(written);
    }
    return {};
}

}  // namespace server
