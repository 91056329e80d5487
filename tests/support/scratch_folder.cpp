/*
 * Makes uniquely named temporary folders and removes them with their contents at the end of their
 * life. The derived class also moves the process into its folder, and its destructor moves back
 * before the base destructor deletes that folder.
 */
#include "tests/support/scratch_folder.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace testsupport {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& what) {
    std::string pattern = (fs::temp_directory_path() / ("numbo-" + what + "-XXXXXX")).string();
    // mkdtemp writes the unique name over the X's in place, so pattern holds the real folder name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder " + pattern);
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // Tests take permissions away; give them back (before going into a
    // folder) so that everything can be removed.
    std::error_code ignored;
    // The error_code forms keep this destructor from throwing. If the folder cannot be opened, the
    // iterator equals the end and the loop is skipped.
    fs::recursive_directory_iterator it(path_, ignored);
    for (std::error_code walking; !walking && it != fs::recursive_directory_iterator(); it.increment(walking)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

void ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
    // For "a/b.txt" this makes the folder "a" first, since opening a stream creates no folders.
    fs::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name, std::ios::binary) << bytes;
}

std::string ScratchFolder::Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + (path_ / name).string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ScratchFolder::Exists(const std::string& name) const { return fs::exists(path_ / name); }

CurrentScratchFolder::CurrentScratchFolder(const std::string& what)
    : ScratchFolder(what), previous_(fs::current_path()) {
    // previous_ is already set by the initialiser list, so it holds the folder from before this
    // switch.
    fs::current_path(path());
}

CurrentScratchFolder::~CurrentScratchFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

}  // namespace testsupport
