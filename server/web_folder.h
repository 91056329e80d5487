// The web folder given with --web must be the pages' own: a folder that is
// the classroom folder, the school folder or one of the school's folders (a
// class), or that holds a classroom's files, would put the teachers' lists
// and password hashes beside the pages, so the server refuses to start on
// it, whatever its file list names.
#pragma once

#include <string>

namespace server {

// Why the folder `web` cannot be the pages' folder, in plain words naming
// it, or empty when it can. `classroom` and `school` are the descriptors of
// the folders of --dir and --school, or -1.
std::string WebFolderProblem(const std::string& web, int classroom, int school);

}  // namespace server
