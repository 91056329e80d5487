// The teacher's password: kept only as a slow salted hash (Argon2id through
// libsodium) in a file that only the server's user may read. Because the
// classroom folder may sit on a share that pupils can write to, a password
// file is used only when it is a plain file owned by the server's user with
// mode 0600: nobody else can have put a hash of their own there.
//
// Nobody else can change what such a file says, but whoever may write the
// folders can move it: 4a's file moved into 4b would let 4a's password into
// 4b. So the file names the class it was set for ("for class 4a"; for a
// server of one folder, "for folder /var/lib/numbo", the folder's real
// path) on the line after the hash, and is refused anywhere else. A file
// without that line (as the first numbo-server wrote them) is refused too,
// with a word to set the password again: where it was set cannot be known.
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
    std::string owner;  // whose password it is: ClassOwner or FolderOwner
};

// The owner of a school's class's password: "class 4a".
std::string ClassOwner(std::string_view className);
// The owner of the password of a server of one folder: "folder PATH", its
// real path (no link, no "..").
std::string FolderOwner(std::string_view realPath);

// The bytes of a password file: the hash, then the line naming its owner.
std::string PasswordFileText(const std::string& hash, std::string_view owner);

// Reads and checks the file, its owner line too (against place.owner).
StoredPassword ReadPasswordFile(const PasswordPlace& place);

// Replaces the file (mode 0600, flushed, renamed into place), naming
// place.owner. Throws std::runtime_error.
void WritePasswordFile(const PasswordPlace& place, const std::string& hash);

}  // namespace server
