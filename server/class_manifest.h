// The web app manifest of a school's class: each class installs as an app of
// its own ("Numbo 4a", its id the class's address), so that installing the
// pages of 4b does not replace those of 4a. A one-folder server serves the
// web folder's manifest as it is.
#pragma once

#include <string>
#include <string_view>

namespace server {

// The manifest for class `name` (a checked class name: lower-case letters,
// digits and '-', nothing to escape in JSON).
std::string ClassManifest(std::string_view name);

}  // namespace server
