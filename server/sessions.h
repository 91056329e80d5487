// The teacher's sessions: a random token in an HttpOnly cookie; the server
// keeps only a hash of each token, in memory. Sessions end after a time
// without use, after a longest lifetime, or at log-out.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

using Clock = std::chrono::steady_clock;

inline constexpr char kSessionCookie[] = "numbo_session";
constexpr auto kSessionIdle = std::chrono::minutes(30);
constexpr auto kSessionLifetime = std::chrono::hours(12);
constexpr std::size_t kMaxSessions = 32;

struct Session {
    std::uint64_t id = 0;
    std::array<unsigned char, 32> tokenHash{};
    Clock::time_point started;
    Clock::time_point lastUsed;
};

struct Sessions {
    std::vector<Session> live;
    std::uint64_t nextId = 1;
};

// Starts a session and returns its token (43 characters, URL-safe base64).
// When the table is full the session used longest ago makes room.
std::string StartSession(Sessions& sessions, Clock::time_point now);

// The live session whose token this is (compared in constant time), marked
// as used now; none for an unknown, ended or expired token.
std::optional<std::uint64_t> FindSession(Sessions& sessions, std::string_view token, Clock::time_point now);

void EndSession(Sessions& sessions, std::uint64_t id);
// The session `id` (found by its token earlier) has not ended since.
bool SessionLive(const Sessions& sessions, std::uint64_t id);

// Ends the sessions idle or old beyond their limits; returns their ids.
std::vector<std::uint64_t> ExpireSessions(Sessions& sessions, Clock::time_point now);

// The values of every cookie named `name` in a Cookie header.
std::vector<std::string_view> CookieValues(std::string_view header, std::string_view name);

// Set-Cookie values that set the session cookie, or remove it; `path` is
// where the browser sends it ("/4a/" keeps a class's session to the class).
std::string SessionCookie(std::string_view token, bool secure, std::string_view path = "/");
std::string ClearedSessionCookie(bool secure, std::string_view path = "/");

}  // namespace server
