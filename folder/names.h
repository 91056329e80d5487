// Names in a folder as the PC's programs see them: without regard to the
// letter case of ASCII letters.
#pragma once

#include <string>
#include <string_view>

namespace folder {

// Whether two names are the same without regard to case (ASCII letters only).
bool SameIgnoringCase(std::string_view a, std::string_view b);

// Whether the folder holds an entry of exactly that name: a file, a folder,
// a link (not followed) or anything else.
bool Exists(int dir, const std::string& name);

// The name of the entry of `dir` that matches `name` without regard to case
// (an exact match first), or `name` itself when none does. Of a name with
// folder parts only the last part is matched; the rest stays as spelled.
std::string FindName(int dir, const std::string& name);

}  // namespace folder
