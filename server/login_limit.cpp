/*
 * Counts login tries per client key in windows that open with the first try. TakeLoginTry replaces
 * a window that is over and counts against the current one; GiveBackLoginTry undoes a try only
 * within its own window. Nothing here locks, so the caller must hold the mutex that guards the
 * limits.
 */
#include "server/login_limit.h"

#include <algorithm>

namespace server {

namespace {

// A window exactly 60 seconds old is already over.
bool Over(const LoginWindow& w, Clock::time_point now) { return now - w.start >= kLoginWindow; }

// The address's window of the current minute; none when it has none or its
// minute is over.
LoginWindow* CurrentWindow(LoginLimits& limits, const std::string& key, Clock::time_point now) {
    const auto it = limits.byAddress.find(key);
    if (it == limits.byAddress.end()) return nullptr;
    if (Over(it->second, now)) {
        limits.byAddress.erase(it);
        return nullptr;
    }
    return &it->second;
}

}  // namespace

bool TakeLoginTry(LoginLimits& limits, const std::string& key, Clock::time_point now) {
    LoginWindow* w = CurrentWindow(limits, key, now);
    if (w == nullptr) {
        // The sweep goes through the whole map, so it runs only when the map is full.
        if (limits.byAddress.size() >= kMaxLoginAddresses) ForgetLoginWindows(limits, now);
        if (limits.byAddress.size() >= kMaxLoginAddresses) {
            // Room for the new address: the window that started first goes.
            const auto oldest =
                std::min_element(limits.byAddress.begin(), limits.byAddress.end(),
                                 [](const auto& a, const auto& b) { return a.second.start < b.second.start; });
            limits.byAddress.erase(oldest);
        }
        w = &limits.byAddress.emplace(key, LoginWindow{now, 0}).first->second;
    }
    // With a maximum of 5, the counts 0 to 4 let a try in; the sixth is refused and changes
    // nothing.
    if (w->tries >= limits.maxTries) return false;
    ++w->tries;
    return true;
}

void GiveBackLoginTry(LoginLimits& limits, const std::string& key, Clock::time_point taken) {
    const auto it = limits.byAddress.find(key);
    // A try taken at second 10 whose check ends after a new window opened at second 75 leaves that
    // window's count alone.
    if (it == limits.byAddress.end() || it->second.start > taken) return;
    if (it->second.tries > 0) --it->second.tries;
}

void ForgetLoginWindows(LoginLimits& limits, Clock::time_point now) {
    std::erase_if(limits.byAddress, [now](const auto& entry) { return Over(entry.second, now); });
}

}  // namespace server
