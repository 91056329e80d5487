// The report page: one self-contained HTML file with inline styles and SVG
// charts, made to be read on screen and printed on A4.
//
// Whatever the log's size, the page stays within ReportLimits::pageBytes
// (10 MB): every pupil's figures, then charts and the latest drills as far as
// they fit, with a note on what is left out. Making it holds the page and the
// bounded ReportData, never the log.
#pragma once

#include <string>

#include "report/fact_table.h"
#include "report/log_parser.h"
#include "report/log_source.h"
#include "report/report_data.h"

namespace report {

// `sourceName` is the log's file name as shown to the reader (UTF-8). With
// `facts` (from Answers) the page also has the class's most missed facts and
// each pupil's grids and facts to practise, as far as they fit.
std::string ReportHtml(const ReportData& data, const std::string& sourceName, const FactData* facts = nullptr);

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
