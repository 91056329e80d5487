/*
 * Checks and raises the total and per-client tallies under one hold of the mutex, so racing
 * connections cannot both take the last place.
 */
#include "server/connection_count.h"

namespace server {

bool CountIn(ServerState& state, const std::string& client) {
    const std::lock_guard<std::mutex> guard(state.mutex);
    if (state.live >= state.maxLive) return false;
    if (!client.empty()) {
        std::size_t& mine = state.liveOf[client];
        if (mine >= state.maxPerClient) {
            // Only a cap of 0 gets here: the lookup above has just made the entry, which would
            // otherwise stay.
            if (mine == 0) state.liveOf.erase(client);
            return false;
        }
        ++mine;
    }
    ++state.live;
    return true;
}

void ConnectionCount::Release() {
    if (released_) return;
    released_ = true;
    const std::lock_guard<std::mutex> guard(state_.mutex);
    --state_.live;
    if (client_.empty()) return;
    const auto it = state_.liveOf.find(client_);
    if (it != state_.liveOf.end() && --it->second == 0) state_.liveOf.erase(it);
}

}  // namespace server
