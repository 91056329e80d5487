#include "server/sessions.h"

#include <sodium.h>

#include <algorithm>

namespace server {

namespace {

constexpr std::size_t kTokenBytes = 32;

// A fast hash without key or salt is enough here, because a token is 32 random bytes and not a
// password somebody chose.
std::array<unsigned char, 32> TokenHash(std::string_view token) {
    std::array<unsigned char, 32> hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return hash;
}

// Reaching a limit already counts as expired. A session used every ten minutes never meets the
// idle limit but still ends after 12 hours.
bool Expired(const Session& s, Clock::time_point now) {
    return now - s.lastUsed >= kSessionIdle || now - s.started >= kSessionLifetime;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Setting and clearing share these attributes, because a browser replaces a cookie only when name
// and path agree.
std::string CookieAttributes(bool secure, std::string_view path) {
    return "; Path=" + std::string(path) + "; HttpOnly; SameSite=Strict" + (secure ? "; Secure" : "");
}

}  // namespace

std::string StartSession(Sessions& sessions, Clock::time_point now) {
    ExpireSessions(sessions, now);
    if (sessions.live.size() >= kMaxSessions) {
        const auto oldest =
            std::min_element(sessions.live.begin(), sessions.live.end(),
                             [](const Session& a, const Session& b) { return a.lastUsed < b.lastUsed; });
        sessions.live.erase(oldest);
    }
    unsigned char raw[kTokenBytes];
    randombytes_buf(raw, sizeof raw);
    char text[sodium_base64_ENCODED_LEN(kTokenBytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(raw, sizeof raw);
    const std::string token(text);
    sessions.live.push_back({sessions.nextId++, TokenHash(token), now, now});
    return token;
}

std::optional<std::uint64_t> FindSession(Sessions& sessions, std::string_view token, Clock::time_point now) {
    // Bounds the hashing done for a value that cannot be a token, which has 43 characters.
    if (token.empty() || token.size() > 128) return std::nullopt;
    const auto hash = TokenHash(token);
    Session* found = nullptr;
    // Every live session is compared, each in constant time.
    for (Session& s : sessions.live) {
        if (sodium_memcmp(s.tokenHash.data(), hash.data(), hash.size()) == 0) found = &s;
    }
    // An expired session is refused but stays in the table until ExpireSessions removes it.
    if (found == nullptr || Expired(*found, now)) return std::nullopt;
    // Moves the idle limit only; `started` stays, and with it the end of the lifetime.
    found->lastUsed = now;
    return found->id;
}

void EndSession(Sessions& sessions, std::uint64_t id) {
    std::erase_if(sessions.live, [id](const Session& s) { return s.id == id; });
}

bool SessionLive(const Sessions& sessions, std::uint64_t id) {
    return std::any_of(sessions.live.begin(), sessions.live.end(), [id](const Session& s) { return s.id == id; });
}

std::vector<std::uint64_t> ExpireSessions(Sessions& sessions, Clock::time_point now) {
    std::vector<std::uint64_t> ended;
    // The ids are collected before the erase, with the same `now`, so exactly the reported
    // sessions go.
    for (const Session& s : sessions.live) {
        if (Expired(s, now)) ended.push_back(s.id);
    }
    std::erase_if(sessions.live, [now](const Session& s) { return Expired(s, now); });
    return ended;
}

std::vector<std::string_view> CookieValues(std::string_view header, std::string_view name) {
    std::vector<std::string_view> values;
    while (!header.empty()) {
        const std::size_t end = header.find(';');
        const std::string_view pair = Trim(header.substr(0, end));
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) continue;
        if (Trim(pair.substr(0, equals)) != name) continue;
        std::string_view value = Trim(pair.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        values.push_back(value);
    }
    return values;
}

std::string SessionCookie(std::string_view token, bool secure, std::string_view path) {
    return std::string(kSessionCookie) + "=" + std::string(token) + CookieAttributes(secure, path);
}

std::string ClearedSessionCookie(bool secure, std::string_view path) {
    return std::string(kSessionCookie) + "=" + CookieAttributes(secure, path) + "; Max-Age=0";
}

}  // namespace server
