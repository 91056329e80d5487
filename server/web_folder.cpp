/*
 * Checks a web folder through one open descriptor, so its tests look at the same folder even if
 * the path is renamed meanwhile. WebFolderProblem goes from identity (the classroom, the school, a
 * child of the school) to content, and the first match gives the message. An empty string means
 * nothing was found against the folder.
 */
#include "server/web_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "folder/descriptor.h"
#include "server/web_files.h"

namespace server {

namespace {

// Device and inode together identify a folder, so another spelling of the path or a symbolic link
// still matches. A descriptor of -1 matches nothing.
bool SameFolder(const struct stat& a, int folder) {
    struct stat b {};
    return folder >= 0 && ::fstat(folder, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The first entry of the folder that is a classroom folder's file, or empty.
std::string ClassDataIn(int web) {
    const int listing = ::openat(web, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return {};
    DIR* entries = ::fdopendir(listing);
    // Once fdopendir succeeds the stream owns the descriptor and closedir closes it; only on
    // failure is it closed by hand.
    if (entries == nullptr) {
        ::close(listing);
        return {};
    }
    std::string found;
    while (const dirent* entry = ::readdir(entries)) {
        if (IsClassDataName(entry->d_name)) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(entries);
    return found;
}

}  // namespace

std::string WebFolderProblem(const std::string& web, int classroom, int school) {
    const folder::Descriptor folder(::open(web.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen()) return "cannot read the web folder " + web + ": " + std::strerror(errno);
    struct stat here {
    }, parent{};
    if (::fstat(folder.get(), &here) != 0) return "cannot read the web folder " + web + ": " + std::strerror(errno);
    const std::string refused = "the web folder " + web + " (--web) is refused: ";
    if (SameFolder(here, classroom)) return refused + "it is the classroom folder (--dir); give the pages' folder";
    if (SameFolder(here, school)) return refused + "it is the school folder (--school); give the pages' folder";
    // Only a direct child of the school folder matches here, since just one ".." is followed.
    if (school >= 0 && ::fstatat(folder.get(), "..", &parent, 0) == 0 && SameFolder(parent, school)) {
        return refused + "it is a folder of the school folder, a class; give the pages' folder";
    }
    if (const std::string data = ClassDataIn(folder.get()); !data.empty()) {
        return refused + "it holds " + data + ", a classroom's file; give the pages' folder";
    }
    return {};
}

}  // namespace server
