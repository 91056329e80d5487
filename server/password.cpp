/*
 * Hashes a teacher's password, keeps the hash in a file with its owner's name, and reads it back
 * under strict checks. HashPassword does not apply the limits of PasswordProblem, so a caller
 * setting a password has to ask that first. Writing and reading go by the same PasswordPlace: its
 * owner is put into the file and compared when the file is read. Only a hash returned with kOk is
 * meant for VerifyPassword.
 */
#include "server/password.h"

#include <sodium.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

#include "folder/errors.h"
#include "folder/read.h"
#include "folder/write.h"

namespace server {

namespace {

constexpr char kOwnerPrefix[] = "for ";
// The hash, its line end and an owner line with a folder's path.
constexpr std::size_t kMaxPasswordFile = crypto_pwhash_STRBYTES + 8192;

std::size_t Utf8Characters(std::string_view text) {
    std::size_t count = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9, and only C3
    // counts.
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

}  // namespace

std::optional<std::string> PasswordProblem(std::string_view password) {
    // The minimum counts characters and the maximum bytes: eight times "é" is 16 bytes and long
    // enough, seven times is 14 bytes and too short.
    if (Utf8Characters(password) < kMinPasswordCharacters) return "the password needs at least 8 characters";
    if (password.size() > kMaxPasswordBytes) return "the password is longer than 512 bytes";
    for (const char c : password) {
        // Without the cast, where char is signed, the bytes of non-ASCII letters would be negative
        // and pass for control characters.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return "the password holds a control character";
    }
    return std::nullopt;
}

std::string HashPassword(std::string_view password) {
    char hash[crypto_pwhash_STRBYTES];
    // The text made here carries its own random salt and settings and ends in a zero byte, so it
    // can be returned as a string and verified with nothing else stored.
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), kHashPasses, kHashMemory,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("not enough memory to hash the password");
    }
    return hash;
}

// A change of kHashPasses or kHashMemory makes the hashes stored before it fail here until their
// passwords are set again.
bool VerifyPassword(const std::string& hash, std::string_view password) {
    // Only hashes made with our own settings are checked: a hash asking for
    // far more memory or time could not have come from --set-password.
    if (crypto_pwhash_str_needs_rehash(hash.c_str(), kHashPasses, kHashMemory) != 0) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string ClassOwner(std::string_view className) { return "class " + std::string(className); }

std::string FolderOwner(std::string_view realPath) { return "folder " + std::string(realPath); }

std::string PasswordFileText(const std::string& hash, std::string_view owner) {
    return hash + "\n" + kOwnerPrefix + std::string(owner) + "\n";
}

StoredPassword ReadPasswordFile(const PasswordPlace& place) {
    StoredPassword result;
    const std::string& path = place.shown;
    const folder::Opened file = folder::OpenPlainFile(place.folder, place.name);
    // A missing file is no problem to report: the state stays kMissing, apart from kUnusable.
    if (file.error == std::errc::no_such_file_or_directory) return result;
    std::string problem;
    if (file.error == folder::Error::kSymbolicLink) {
        problem = path + " is a symbolic link";
    } else if (file.error == folder::Error::kNotAPlainFile || file.error == std::errc::is_a_directory) {
        problem = path + " is not a plain file";
    } else if (file.error) {
        problem = "cannot open " + path + ": " + file.error.message();
    } else if (file.info.st_uid != ::geteuid()) {
        // Owner and mode are tested before a byte is read. The mode must match exactly, so even
        // the stricter 0400 is refused.
        problem = path + " does not belong to the server's user";
    } else if ((file.info.st_mode & 07777) != 0600) {
        problem = path + " may be read or written by others (its mode must be 0600)";
    } else if (file.info.st_size > static_cast<off_t>(kMaxPasswordFile)) {
        problem = path + " is not a password file";
    }
    if (problem.empty()) {
        std::string text;
        const std::error_code error = folder::ReadAll(file.fd.get(), kMaxPasswordFile, &text);
        const std::size_t lineEnd = text.find('\n');
        // For "HASH\nfor class 4a\n" this leaves HASH in hash and "for class 4a" in owner. Without
        // any line end the whole text is the hash and owner is empty.
        std::string hash = text.substr(0, lineEnd);
        if (!hash.empty() && hash.back() == '\r') hash.pop_back();
        std::string owner = lineEnd == std::string::npos ? std::string() : text.substr(lineEnd + 1);
        if (!owner.empty() && owner.back() == '\n') owner.pop_back();
        // A further line after the owner's makes the file unnamed, and so not a password file.
        const bool named = owner.rfind(kOwnerPrefix, 0) == 0 && owner.find('\n') == std::string::npos;
        // The order of these cases picks the message: a read error first, then a good hash without
        // an owner, then a malformed file, and last a well-formed one set for another owner.
        if (error) {
            problem = "cannot read " + path + ": " + error.message();
        } else if (hash.rfind("$argon2id$", 0) == 0 && hash.size() < crypto_pwhash_STRBYTES && owner.empty()) {
            problem = path + " names no class it was set for (an earlier numbo-server wrote it): set the "
                             "password again";
        } else if (hash.rfind("$argon2id$", 0) != 0 || hash.size() >= crypto_pwhash_STRBYTES || !named) {
            problem = path + " is not a password file";
        } else if (owner.substr(sizeof kOwnerPrefix - 1) != place.owner) {
            problem = path + " was set for the " + owner.substr(sizeof kOwnerPrefix - 1) + ", not for the " +
                      place.owner + ": a password file is valid only where it was set; set the password again";
        } else {
            result.state = StoredPassword::State::kOk;
            result.hash = hash;
        }
    }
    if (!problem.empty()) {
        result.state = StoredPassword::State::kUnusable;
        result.problem = problem;
    }
    return result;
}

void WritePasswordFile(const PasswordPlace& place, const std::string& hash) {
    const folder::Result written = folder::ReplacePrivateFile(place.folder, place.name,
                                                              PasswordFileText(hash, place.owner));
    if (!written)
        throw std::runtime_error("cannot store the password hash in " + place.shown + ": " + written.Text());
}

}  // namespace server
