#include "server/password.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace server {

namespace {

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

std::size_t Utf8Characters(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

}  // namespace

std::optional<std::string> PasswordProblem(std::string_view password) {
    if (Utf8Characters(password) < kMinPasswordCharacters) return "the password needs at least 8 characters";
    if (password.size() > kMaxPasswordBytes) return "the password is longer than 512 bytes";
    for (const char c : password) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return "the password holds a control character";
    }
    return std::nullopt;
}

std::string HashPassword(std::string_view password) {
    char hash[crypto_pwhash_STRBYTES];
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

StoredPassword ReadPasswordFile(const std::string& path) {
    StoredPassword result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return result;
        result.state = StoredPassword::State::kUnusable;
        result.problem = errno == ELOOP ? path + " is a symbolic link" : ErrnoText("cannot open " + path);
        return result;
    }
    struct stat st {};
    std::string problem;
    if (::fstat(fd, &st) != 0) {
        problem = ErrnoText("cannot read " + path);
    } else if (!S_ISREG(st.st_mode)) {
        problem = path + " is not a plain file";
    } else if (st.st_uid != ::geteuid()) {
        problem = path + " does not belong to the server's user";
    } else if ((st.st_mode & 07777) != 0600) {
        problem = path + " may be read or written by others (its mode must be 0600)";
    } else if (st.st_size >= static_cast<off_t>(crypto_pwhash_STRBYTES)) {
        problem = path + " is not a password hash";
    }
    if (problem.empty()) {
        char buffer[crypto_pwhash_STRBYTES] = {};
        const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
        std::string hash = got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
        while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
        if (hash.rfind("$argon2id$", 0) != 0) {
            problem = path + " is not a password hash";
        } else {
            result.state = StoredPassword::State::kOk;
            result.hash = hash;
        }
    }
    ::close(fd);
    if (!problem.empty()) {
        result.state = StoredPassword::State::kUnusable;
        result.problem = problem;
    }
    return result;
}

void WritePasswordFile(const std::string& path, const std::string& hash) {
    const std::string temp = path + ".new";
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error(ErrnoText("cannot create " + temp));
    const std::string line = hash + "\n";
    const bool written = ::fchmod(fd, 0600) == 0 &&
                         ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                         ::fsync(fd) == 0;
    const std::string failure = written ? std::string() : ErrnoText("cannot write " + temp);
    if (::close(fd) != 0 || !written) {
        ::unlink(temp.c_str());
        throw std::runtime_error(failure.empty() ? ErrnoText("cannot write " + temp) : failure);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string message = ErrnoText("cannot rename " + temp + " to " + path);
        ::unlink(temp.c_str());
        throw std::runtime_error(message);
    }
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
}

}  // namespace server
