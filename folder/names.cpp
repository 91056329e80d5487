/*
 * Looks a name up exactly first, then reads the folder until an entry matches without regard to
 * case. FindName falls back to the name it was given on every failure, so its result can go
 * straight into an open that creates.
 */
#include "folder/names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folder {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Bytes outside A to Z, such as those of UTF-8 letters, compare as they are, whatever the
    // locale.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool Exists(int dir, const std::string& name) {
    struct stat st {};
    return !name.empty() && ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string FindName(int dir, const std::string& name) {
    if (name.empty() || Exists(dir, name)) return name;
    const auto slash = name.rfind('/');
    // Keeps the slash, so "sub/A.txt" gives "sub/" and the two parts join again below.
    const std::string folderPart = slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // A descriptor of its own: the directory stream reads and closes it.
    const int listing = ::openat(dir, folderPart.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return name;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return name;
    }
    std::string found;
    while (const dirent* entry = ::readdir(entries)) {
        if (SameIgnoringCase(entry->d_name, base)) {
            // The first match in readdir order wins.
            found = entry->d_name;
            break;
        }
    }
    ::closedir(entries);
    if (found.empty()) return name;
    return slash == std::string::npos ? found : folderPart + found;
}

}  // namespace folder
