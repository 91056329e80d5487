// Words for a screen reader about what the program shows where no text
// screen holds it (the drill's problems and verdicts on the graphics screen).
#pragma once

#include <string>

namespace pc {

// Passes the words, in code page 437, to the host (Backend::Announce); only a
// host that speaks to a screen reader (the browser page) takes them.
void Announce(const std::string& words);

}  // namespace pc
