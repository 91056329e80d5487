// The report page made from the log itself: at once, or in bounded steps and
// pieces for a server.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include <cstdint>
#include <optional>

#include "report/answers_parser.h"
#include "report/fact_table.h"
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
//
// With Answers (WithAnswers) the page also has the facts, as numbo-report's
// has them with Answers beside the log: the log is read first (it gives the
// pupils' ranges), then Answers a block a step, then the page is made.
class PageStream {
public:
    static constexpr std::size_t kChunkBytes = 64 * 1024;

    PageStream(int fd, std::string sourceName, const ReportLimits& limits = {})
        : source_(fd), sourceName_(std::move(sourceName)), gatherer_(limits), tee_(gatherer_), reader_(tee_) {}
    // The log from a text (which must outlive the stream).
    PageStream(std::string_view text, std::string sourceName, const ReportLimits& limits = {})
        : source_(text), sourceName_(std::move(sourceName)), gatherer_(limits), tee_(gatherer_), reader_(tee_) {}
    PageStream(const PageStream&) = delete;
    PageStream& operator=(const PageStream&) = delete;

    // Reads Answers from `answersFd` (from its offset; it stays the caller's
    // and must stay open), or from `text` when it is empty or unreadable as a
    // file. Call before the first Next.
    void WithAnswers(int answersFd, std::int64_t fluentMs = 3000, const FactLimits& limits = {});
    void WithAnswers(std::string_view text, std::int64_t fluentMs = 3000, const FactLimits& limits = {});

    bool Next(std::string& chunk);

private:
    // The log's drills to the page, and to the facts for the pupils' ranges.
    struct Tee : LogSink {
        explicit Tee(ReportGatherer& page) : page(page) {}
        void OnDrill(const Drill& drill) override {
            page.OnDrill(drill);
            if (facts) facts->OnDrill(drill);
        }
        void OnSkipped(const SkippedLine& line) override { page.OnSkipped(line); }
        ReportGatherer& page;
        FactCounter* facts = nullptr;
    };
    struct Facts {
        Facts(LogSource source, std::int64_t fluentMs, const FactLimits& limits)
            : source(std::move(source)), counter(fluentMs, limits), reader(counter) {}
        LogSource source;
        FactCounter counter;
        AnswersReader reader;
    };

    void MakePage();

    LogSource source_;
    std::string sourceName_;
    ReportGatherer gatherer_;
    Tee tee_;
    LogReader reader_;
    std::optional<Facts> facts_;
    std::optional<ReportData> data_;  // the log's, once read, while Answers is read
    bool read_ = false;
    std::string page_;
    std::size_t sent_ = 0;
};

}  // namespace report
