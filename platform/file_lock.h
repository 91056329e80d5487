// Advisory locks on files of the program's folder (flock), held by this
// process until unlocked or until it ends in any way, so a crash never leaves
// a name locked. The default answer of Backend::Lock.
#pragma once

#include <string>

#include "platform/backend.h"

namespace pc::files {

LockAnswer LockFileHere(const std::string& name);
void UnlockFileHere(const std::string& name);

}  // namespace pc::files
