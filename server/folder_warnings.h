// What the admin is told at start about a folder the server serves: one
// that every user of the machine may write (anyone could change its list
// and Progress, or put files of their own there), and one the server's user
// cannot write (drill lines and saves would fail there).
#pragma once

#include <string>
#include <vector>

namespace server {

// `what` names the folder for the admin: "the classroom folder /srv/4a",
// "the class 4a (/srv/school/4a)".
std::vector<std::string> FolderWarnings(int folder, const std::string& what);

}  // namespace server
