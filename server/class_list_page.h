// The page at "/" of a school: every class, with links to its start page,
// its drill and its editor, in the look of the pages' start page (its style
// sheet and icon).
#pragma once

#include <string>
#include <vector>

namespace server {

// The page for these class names. Every name is escaped for the page's text
// and percent-encoded in its links (which are relative, "4a/drill.html"), so
// no name can add markup or lead a link elsewhere.
std::string ClassListPage(const std::vector<std::string>& classes);

}  // namespace server
