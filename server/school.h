// A school folder: one folder whose subfolders are the classes, each an
// ordinary classroom folder. A class's name is 1 to 32 characters of
// lower-case letters, digits and '-', the first a letter or a digit, so it
// is a single path segment that needs no decoding and cannot name a parent,
// a hidden entry or a second spelling of itself, nor read as an option on a
// command line. Anything else in the school folder is no class.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "folder/descriptor.h"
#include "folder/errors.h"

namespace server {

constexpr std::size_t kMaxClassName = 32;
// The classes one server lists and serves at most, unless --max-classes
// says otherwise: the first ones of the school folder by name.
constexpr std::size_t kMaxClasses = 1000;
constexpr std::size_t kMaxClassesLimit = 100000;

bool IsClassName(std::string_view name);

// The folder of class `name` of the school folder `school`, opened. A name
// outside the pattern is refused (EINVAL) without a look at the disk; a
// symbolic link in the school folder is never followed
// (folder::Error::kSymbolicLink), whether it leads to another class or
// anywhere else; an entry that is not a folder is ENOTDIR.
folder::Opened OpenClassFolder(int school, std::string_view name);

// The classes of the school folder, sorted: its entries whose names are
// class names and which are folders themselves (links are not followed). At
// most `most`, the first ones by name.
std::vector<std::string> ListClasses(int school, std::size_t most = kMaxClasses);

// What a new class starts with.
struct NewClass {
    std::string helpFile;      // numbo.hlp's bytes; empty: none yet
    std::string passwordHash;  // stored as numbo.pwd, mode 0600, naming the class
};

// Makes class `name`: its folder, its help file and its password file. A
// class that exists already is refused (EEXIST) and left as it is; on any
// other failure what was made is removed again. The Result names the entry
// that failed, as "4a" or "4a/numbo.pwd".
folder::Result AddClass(int school, std::string_view name, const NewClass& start);

}  // namespace server
