// The teacher's password: kept only as a slow salted hash (Argon2id through
// libsodium) in a file that only the server's user may read. Because the
// classroom folder may sit on a share that pupils can write to, a password
// file is used only when it is a plain file owned by the server's user with
// mode 0600: nobody else can have put a hash of their own there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace server {

inline constexpr char kPasswordFileName[] = "numbo.pwd";
// Argon2id with 4 passes over 9 MiB: slow to guess, yet a login stays well
// inside the server's 20 MB memory budget (one check runs at a time).
constexpr unsigned long long kHashPasses = 4;
constexpr std::size_t kHashMemory = 9 * 1024 * 1024;
constexpr std::size_t kMinPasswordCharacters = 8;
constexpr std::size_t kMaxPasswordBytes = 512;

// Why a new password cannot be used, or none when it can.
std::optional<std::string> PasswordProblem(std::string_view password);

// Throws std::runtime_error when the hash cannot be made.
std::string HashPassword(std::string_view password);
bool VerifyPassword(const std::string& hash, std::string_view password);

struct StoredPassword {
    enum class State { kMissing, kUnusable, kOk } state = State::kMissing;
    std::string hash;
    std::string problem;  // for kUnusable, fit for the server's log
};

// Where the hash is kept: a file of a folder open as a descriptor (the
// classroom folder, or the folder of --password-file).
struct PasswordPlace {
    int folder = -1;
    std::string name;   // the file's name in that folder
    std::string shown;  // the path as the administrator gave it, for messages
};

StoredPassword ReadPasswordFile(const PasswordPlace& place);

// Replaces the file (mode 0600, flushed, renamed into place). Throws
// std::runtime_error.
void WritePasswordFile(const PasswordPlace& place, const std::string& hash);

}  // namespace server
