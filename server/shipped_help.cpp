#include "server/shipped_help.h"

#include <sodium.h>

#include <array>
#include <string>

namespace server {
namespace {

// SHA-256 of every numbo.hlp shipped so far, the newest first.
constexpr std::array<std::string_view, 4> kShippedHelp = {
    "418b43cebc9ae277b8bb49aae9994f452ceca83f34bb9ed63b7b90bc23cd3005",
    "62fb8d0d6628a51a12d5adfef547882058ee2931994a5a18e906f821713ebebd",
    "959022e529c0f41dae3cfeac3f4efb869250abab2f58c7c4a9640732d5a26ab4",
    "60809ee1d6db535276aabe54ddc65d10a74711316140b6aad1e55e74ed5bc304",
};

}  // namespace

bool IsShippedHelp(std::string_view bytes) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    for (const std::string_view shipped : kShippedHelp) {
        if (shipped == hex) return true;
    }
    return false;
}

}  // namespace server
