/*
 * Checks, hashes, verifies and stores a password. A new one passes PasswordProblem, then
 * HashPassword, and WritePasswordFile stores the resulting text; for a login, ReadPasswordFile
 * fetches that text and VerifyPassword compares it with what was typed. Reading reports trouble
 * through the state it returns, while hashing and writing throw. libsodium must have been started
 * before the hashing functions are used.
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

std::size_t Utf8Characters(std::string_view text) {
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é" (0xC3 0xA9) counts
    // as one character.
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

}  // namespace

std::optional<std::string> PasswordProblem(std::string_view password) {
    // The lower limit counts characters and the upper one bytes: eight "é" are 16 bytes and pass
    // both.
    if (Utf8Characters(password) < kMinPasswordCharacters) return "the password needs at least 8 characters";
    if (password.size() > kMaxPasswordBytes) return "the password is longer than 512 bytes";
    for (const char c : password) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so letters outside ASCII are allowed.
        if (b < 0x20 || b == 0x7F) return "the password holds a control character";
    }
    return std::nullopt;
}

std::string HashPassword(std::string_view password) {
    char hash[crypto_pwhash_STRBYTES];
    // The result is a text ending in a null byte that carries its salt and settings, so nothing
    // else has to be stored for verifying.
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), kHashPasses, kHashMemory,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("not enough memory to hash the password");
    }
    return hash;
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
    // Only hashes made with our own settings are checked: a hash asking for
    // far more memory or time could not have come from --set-password.
    if (crypto_pwhash_str_needs_rehash(hash.c_str(), kHashPasses, kHashMemory) != 0) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

StoredPassword ReadPasswordFile(const PasswordPlace& place) {
    StoredPassword result;
    const std::string& path = place.shown;
    const folder::Opened file = folder::OpenPlainFile(place.folder, place.name);
    // A file that is not there keeps the state kMissing, so callers can tell "not set yet" from a
    // file that is refused.
    if (file.error == std::errc::no_such_file_or_directory) return result;
    std::string problem;
    if (file.error == folder::Error::kSymbolicLink) {
        problem = path + " is a symbolic link";
    } else if (file.error == folder::Error::kNotAPlainFile || file.error == std::errc::is_a_directory) {
        problem = path + " is not a plain file";
    } else if (file.error) {
        problem = "cannot open " + path + ": " + file.error.message();
    } else if (file.info.st_uid != ::geteuid()) {
        problem = path + " does not belong to the server's user";
    } else if ((file.info.st_mode & 07777) != 0600) {
        // The mode must match exactly, special bits included: 0640 is refused, and so is the
        // stricter 0400.
        problem = path + " may be read or written by others (its mode must be 0600)";
    } else if (file.info.st_size >= static_cast<off_t>(crypto_pwhash_STRBYTES)) {
        // A hash text has at most crypto_pwhash_STRBYTES - 1 characters, as that size includes the
        // null byte.
        problem = path + " is not a password hash";
    }
    if (problem.empty()) {
        std::string hash;
        const std::error_code error = folder::ReadAll(file.fd.get(), crypto_pwhash_STRBYTES - 1, &hash);
        while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
        if (error) {
            // After a read error the content is not judged, because it may be incomplete.
            problem = "cannot read " + path + ": " + error.message();
        } else if (hash.rfind("$argon2id$", 0) != 0) {
            problem = path + " is not a password hash";
        } else {
            // Only the prefix has been checked; a hash that is damaged further on is still kOk
            // here and fails in VerifyPassword.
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
    // The line end added here is taken off again by ReadPasswordFile.
    const folder::Result written = folder::ReplacePrivateFile(place.folder, place.name, hash + "\n");
    if (!written) throw std::runtime_error("cannot store the password hash in " + place.shown + ": " + written.Text());
}

}  // namespace server
