/*
 * Checks an open folder through its descriptor and returns a line for each problem found; a folder
 * that cannot be examined gets no write-by-everyone warning.
 */
#include "server/folder_warnings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace server {

std::vector<std::string> FolderWarnings(int folder, const std::string& what) {
    std::vector<std::string> warnings;
    struct stat info {};
    if (::fstat(folder, &info) == 0 && (info.st_mode & S_IWOTH) != 0) {
        warnings.push_back("warning: every user of this machine may write in " + what +
                           ": anyone could change its files or put files there (chmod o-w)");
    }
    // AT_EACCESS asks for the effective user, by whom real writes are judged, not the real user.
    if (::faccessat(folder, ".", W_OK, AT_EACCESS) != 0) {
        warnings.push_back("warning: the server cannot write in " + what + ": " + std::strerror(errno) +
                           "; drill lines and saves there will fail");
    }
    return warnings;
}

}  // namespace server
