// Wrong passwords are limited per client (server/client_key.h): a client has
// 5 tries a minute in a class (and a few more in all the classes together) (counted from its first try), and gets no
// further try until that minute is over. A try is taken when a login's head is let in, before its body is read, and
// given back only when its password proves right: however logins are sent (heads first, bodies later, many at once),
// no more than 5 wrong passwords a minute are ever checked for one client.
#pragma once

#include <chrono>
#include <string>
#include <unordered_map>

#include "server/sessions.h"

namespace server {

constexpr int kMaxWrongLogins = 5;
constexpr auto kLoginWindow = std::chrono::seconds(60);
constexpr std::size_t kMaxLoginAddresses = 4096;

struct LoginWindow {
    Clock::time_point start;
    int tries = 0;  // taken and not given back
};

struct LoginLimits {
    int maxTries = kMaxWrongLogins;  // a minute, per client
    std::unordered_map<std::string, LoginWindow> byAddress;
};

// Takes one of the client's tries of the current minute; false (429),
// taking nothing, when they are used up.
bool TakeLoginTry(LoginLimits& limits, const std::string& key, Clock::time_point now);
// Gives back a try taken at `taken` whose password was right (or could not be
// checked): it was no guess. A try of a minute that is over is not given back.
void GiveBackLoginTry(LoginLimits& limits, const std::string& key, Clock::time_point taken);

// Forgets the windows that are over.
void ForgetLoginWindows(LoginLimits& limits, Clock::time_point now);

}  // namespace server
