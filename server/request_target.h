// Whether a request's target is already in the one spelling that every
// party reads alike. A reverse proxy routes by the path it has normalised
// (dot segments removed, percent-encodings decoded, slashes merged) while
// the server picks the class by the path as sent: a target that any such
// step would change could be routed to one class and read as another, so it
// is refused before a class is picked.
#pragma once

#include <string_view>

namespace server {

// True when the path of `target` (up to '?') would come out of a
// normalisation unchanged: no "." or ".." segment, no empty segment ("//"),
// and no percent-encoding but of a byte that must stay encoded, in upper
// case (an encoded letter, digit, '-', '.', '_', '~', '/' or '\' would be
// decoded; "%2f" would be written "%2F"). A target that is no path (not
// starting with '/') is left to the routes, which serve nothing for it.
bool IsNormalTarget(std::string_view target);

}  // namespace server
