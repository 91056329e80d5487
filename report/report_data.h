// What the report page shows of a log, gathered while the log is read: the
// figures, the latest drills and the first lines not read. Its size has a
// bound whatever the log's size (ReportLimits).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/figures.h"
#include "report/log_parser.h"
#include "report/log_source.h"

namespace report {

struct ReportLimits {
    FigureLimits figures;
    // Drills kept for the lists, the latest of the log. The page lists as many
    // of them as its size allows (pageBytes); a row takes 230 to 350 bytes.
    std::size_t listedDrills = 30000;
    // Lines not read listed with their text, then by number only, then counted.
    std::size_t skippedWithText = 500;
    std::size_t skippedByNumber = 5000;
    // The page's size at most, in bytes.
    std::size_t pageBytes = 10'000'000;
};

// A drill kept for the page's lists; its pupil by index, not by name.
struct ListedDrill {
    std::size_t pupil = 0;  // into ClassFigures::pupils
    DrillFacts drill;
};

struct ReportData {
    ReportLimits limits;
    ClassFigures figures;
    std::vector<ListedDrill> latest;           // the pupils' latest drills, in log order
    std::vector<SkippedLine> skipped;          // the first lines not read, texts cut to kSkippedTextBytes
    std::vector<std::int64_t> skippedNumbers;  // the next ones, by line number
    std::int64_t skippedCount = 0;             // all of them
    std::int64_t lineCount = 0;
};

// A skipped line's text is kept this long; the page shows 160 characters.
inline constexpr std::size_t kSkippedTextBytes = 161;

// Gathers ReportData from a LogReader.
class ReportGatherer : public LogSink {
public:
    explicit ReportGatherer(const ReportLimits& limits = {}) : limits_(limits), counter_(limits.figures) {}

    void OnDrill(const Drill& drill) override;
    void OnSkipped(const SkippedLine& line) override;

    // The data; `lineCount` is the reader's. The gatherer is empty afterwards.
    ReportData Finish(std::int64_t lineCount);

    const FigureCounter& Counter() const { return counter_; }
    std::size_t LatestKept() const { return latest_.size(); }
    std::size_t SkippedKept() const { return skipped_.size() + skippedNumbers_.size(); }

private:
    ReportLimits limits_;
    FigureCounter counter_;
    std::vector<ListedDrill> latest_;  // a ring once full: `oldest_` is the first
    std::size_t oldest_ = 0;
    std::vector<SkippedLine> skipped_;
    std::vector<std::int64_t> skippedNumbers_;
    std::int64_t skippedCount_ = 0;
};

// Reads the whole source. Throws std::system_error when a read fails.
ReportData ReadReport(LogSource& source, const ReportLimits& limits = {});

}  // namespace report
