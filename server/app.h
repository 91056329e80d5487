// The server's setup and what it holds while it runs, the same for one
// folder (--dir) and a school (--school): the names it answers to, the
// proxies it trusts, the pages, the pools of slow work, and the directory of
// the classes it serves (one folder being a directory of one class).
#pragma once

#include "server/class_directory.h"
#include "server/client_key.h"
#include "server/host_check.h"
#include "server/live_room.h"
#include "server/pools.h"
#include "server/school_limits.h"
#include "server/web_files.h"

namespace server {

inline constexpr char kServerVersion[] = "1.0";

struct App {
    // Fixed at start.
    HostNames hosts;
    TrustedProxies proxies;
    WebFiles web;
    ClassDirectory classes;
    // Each client's share of all the classes together.
    SchoolLimits limits;
    // The live views open, per client and in all.
    LiveLimits live;
    // Set while the server runs (Serve).
    Pools* pools = nullptr;
};

}  // namespace server
