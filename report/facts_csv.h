// One row per pupil and fact for spreadsheets, in the CSV rules of the
// drills' file (RFC 4180, UTF-8, a header row, formulas neutralised):
// Pupil,Drill,Problem,Asked,Right first time,Missed,Timed out,Median seconds,Fluent
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/answers_parser.h"
#include "report/fact_table.h"
#include "report/log_source.h"

namespace report {

extern const char* const kFactsCsvHeader;  // with its CR LF

// Appends the rows of a pupil's facts, in the order of the grid.
void AppendFactRows(std::string& csv, const PupilFacts& pupil);

// The whole file.
std::string FactsCsv(const FactData& facts);

// The file made from Answers in bounded steps, for a server that sends it
// to a slow client while it serves others:
//
//     FactsCsvStream csv(fd);
//     for (std::string chunk; csv.Next(chunk);) if (!chunk.empty()) Send(chunk);
//
// While Answers is read each call reads one block of it and `chunk` comes
// back empty; then come the header row and the rows, at most kFactsPerChunk
// facts a chunk. It holds a block, the facts counted (FactLimits bounds
// them) and a chunk, whatever the size of Answers. `fd` is read from its
// offset to its end, stays the caller's and must stay open until then.
// Throws std::system_error when a read fails.
class FactsCsvStream {
public:
    static constexpr std::size_t kFactsPerChunk = 1000;

    explicit FactsCsvStream(int fd, std::int64_t fluentMs = 3000, const FactLimits& limits = {})
        : source_(fd), counter_(fluentMs, limits), reader_(counter_) {}
    explicit FactsCsvStream(std::string_view text, std::int64_t fluentMs = 3000, const FactLimits& limits = {})
        : source_(text), counter_(fluentMs, limits), reader_(counter_) {}
    explicit FactsCsvStream(std::string&&) = delete;  // the text must outlive the stream
    FactsCsvStream(const FactsCsvStream&) = delete;
    FactsCsvStream& operator=(const FactsCsvStream&) = delete;

    bool Next(std::string& chunk);

private:
    LogSource source_;
    FactCounter counter_;
    AnswersReader reader_;
    std::optional<FactData> facts_;
    std::size_t pupil_ = 0;  // the next rows: this pupil's, from fact fact_
    std::size_t fact_ = 0;
};

}  // namespace report
