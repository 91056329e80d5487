/*
 * Hands out a log in pieces, reading a new block only when the last is used up. That read
 * overwrites the block, so a piece from a descriptor must be used before the next call.
 */
#include "report/log_source.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace report {

LogSource::LogSource(int fd) : fd_(fd), block_(new char[kBlockBytes]) {}

std::string_view LogSource::Next(std::size_t most) {
    if (text_.empty() && fd_ >= 0 && !ended_) {
        for (;;) {
            const ssize_t got = ::read(fd_, block_.get(), kBlockBytes);
            // A signal broke off the read before any bytes came, so it is repeated.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw std::system_error(errno, std::generic_category());
            if (got == 0) ended_ = true;
            text_ = std::string_view(block_.get(), static_cast<std::size_t>(got));
            break;
        }
    }
    const std::string_view piece = text_.substr(0, most);
    text_.remove_prefix(piece.size());
    return piece;
}

void ReadAll(LogSource& source, LogReader& reader) {
    for (std::string_view piece; !(piece = source.Next(LogSource::kBlockBytes)).empty();) reader.Feed(piece);
    reader.Finish();
}

}  // namespace report
