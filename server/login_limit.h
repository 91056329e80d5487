// Wrong passwords are limited per client (server/client_key.h): once 5 tries
// of a client were wrong within a minute (counted from its first try), it
// gets no further try until that minute is over. Tries still being checked count as wrong
// ones, so many logins sent at once cannot get past the limit.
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
    int wrong = 0;
    int pending = 0;
};

struct LoginLimits {
    std::unordered_map<std::string, LoginWindow> byAddress;
};

// False (429) while the address has used up its tries of the current minute.
bool LoginAllowed(LoginLimits& limits, const std::string& key, Clock::time_point now);
// An attempt is being checked; it counts against the address until it ends.
void LoginStarted(LoginLimits& limits, const std::string& key, Clock::time_point now);
void LoginEnded(LoginLimits& limits, const std::string& key, bool wrong);

// Forgets the windows that are over.
void ForgetLoginWindows(LoginLimits& limits, Clock::time_point now);

}  // namespace server
