// The help files earlier versions of Numbo shipped. A class folder's help
// file that is byte for byte one of them came with Numbo and is replaced by
// the help of the version running; any other is the school's own and kept.
#pragma once

#include <string_view>

namespace server {

// True when `bytes` are a help file some version of Numbo shipped (its
// SHA-256 is in the list). When data/numbo.hlp changes, the hash of the one
// it replaces must stay in the list (`sha256sum data/numbo.hlp`, before the
// change); a test holds the shipped file to the list.
bool IsShippedHelp(std::string_view bytes);

}  // namespace server
