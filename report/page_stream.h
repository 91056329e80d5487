// The report page made from the log itself: at once, or in bounded steps and
// pieces for a server.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "report/log_parser.h"
#include "report/log_source.h"
#include "report/report_data.h"

namespace report {

// Reads the log from `fd` (from its offset to its end; the descriptor stays
// the caller's) and makes its page. Throws std::system_error when a read fails.
std::string ReportPage(int fd, const std::string& sourceName, const ReportLimits& limits = {});

// The page handed out in pieces, for a server that writes it to a slow
// client while it serves others:
//
//     PageStream page(fd, "Progress");
//     for (std::string chunk; page.Next(chunk);) if (!chunk.empty()) Send(chunk);
//
// Each call does a bounded piece of work: while the log is read it reads one
// block of at most 64 KB and `chunk` comes back empty; then the page, made
// whole (at most 10 MB), is handed out in chunks of at most 64 KB. False once
// all of it was handed out. `fd` must stay open until then. Throws
// std::system_error when a read fails.
class PageStream {
public:
    static constexpr std::size_t kChunkBytes = 64 * 1024;

    PageStream(int fd, std::string sourceName, const ReportLimits& limits = {})
        : source_(fd), sourceName_(std::move(sourceName)), gatherer_(limits), reader_(gatherer_) {}
    PageStream(const PageStream&) = delete;
    PageStream& operator=(const PageStream&) = delete;

    bool Next(std::string& chunk);

private:
    LogSource source_;
    std::string sourceName_;
    ReportGatherer gatherer_;
    LogReader reader_;
    bool read_ = false;
    std::string page_;
    std::size_t sent_ = 0;
};

}  // namespace report
