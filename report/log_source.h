// The bytes of a log, piece by piece: read from a file descriptor a block at
// a time, or handed out of a text already in memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "report/log_parser.h"

namespace report {

class LogSource {
public:
    static constexpr std::size_t kBlockBytes = 64 * 1024;

    // Reads from the descriptor's current offset to its end; the descriptor
    // stays open and stays the caller's.
    explicit LogSource(int fd);
    explicit LogSource(std::string_view text) : text_(text) {}
    explicit LogSource(std::string&&) = delete;  // the text must outlive the source

    // The next piece, of at most `most` bytes (at least 1); empty at the end
    // of the log. Throws std::system_error when a read fails.
    std::string_view Next(std::size_t most);

private:
    int fd_ = -1;
    std::unique_ptr<char[]> block_;  // for a descriptor: the block last read
    std::string_view text_;          // what is left to hand out
    bool ended_ = false;
};

// Feeds the whole source to the reader and finishes it.
void ReadAll(LogSource& source, LogReader& reader);

}  // namespace report
