// The pupils' list on disk: its file, the copy kept at every save, the
// editor's lock beside it, and how many records it holds at most. Shared by
// the editor, the drill and the classroom server.
#pragma once

#include <cstdint>

namespace profile {

inline constexpr char kRosterFileName[] = "numbo.cfg";
inline constexpr char kBackupFileName[] = "numbo.cfx";
// One editor at a time per folder holds this name's lock.
inline constexpr char kLockFileName[] = "numbo.lck";

constexpr std::int16_t kRosterCapacity = 200;

}  // namespace profile
