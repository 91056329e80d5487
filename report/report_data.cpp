/*
 * Collects figures, recent drills and skipped lines as the reader reports them, then moves them
 * into a ReportData. Drills refer to pupils by the counter's running index until Finish translates
 * it, so the counter must finish before the list is handed over.
 */
#include "report/report_data.h"

#include <algorithm>

namespace report {

void ReportGatherer::OnDrill(const Drill& drill) {
    const std::size_t pupil = counter_.Add(drill);
    // Only the pupils shown one by one have lists of drills.
    if (pupil == FigureCounter::kOtherPupil || limits_.listedDrills == 0) return;
    const ListedDrill kept{pupil, drill};
    if (latest_.size() < limits_.listedDrills) {
        latest_.push_back(kept);
    } else {
        // The list is full: the new drill takes the place of the oldest, and the next slot becomes
        // the oldest.
        latest_[oldest_] = kept;
        oldest_ = (oldest_ + 1) % latest_.size();
    }
}

void ReportGatherer::OnSkipped(const SkippedLine& line) {
    ++skippedCount_;
    if (skipped_.size() < limits_.skippedWithText) {
        SkippedLine& kept = skipped_.emplace_back(line);
        if (kept.text.size() > kSkippedTextBytes) kept.text.resize(kSkippedTextBytes);
    } else if (skippedNumbers_.size() < limits_.skippedByNumber) {
        skippedNumbers_.push_back(line.number);
    }
}

ReportData ReportGatherer::Finish(std::int64_t lineCount) {
    ReportData data;
    data.limits = limits_;
    std::vector<std::size_t> sortedPlace;
    data.figures = counter_.Finish(&sortedPlace);
    // Puts the ring back in log order. With room for three, drills 1 to 5 lie as 4, 5, 3 with
    // `oldest_` at 2, and turn into 3, 4, 5.
    std::rotate(latest_.begin(), latest_.begin() + static_cast<std::ptrdiff_t>(oldest_), latest_.end());
    for (ListedDrill& kept : latest_) kept.pupil = sortedPlace[kept.pupil];
    data.latest = std::move(latest_);
    latest_.clear();
    oldest_ = 0;
    data.skipped = std::move(skipped_);
    data.skippedNumbers = std::move(skippedNumbers_);
    data.skippedCount = skippedCount_;
    data.lineCount = lineCount;
    skipped_.clear();
    skippedNumbers_.clear();
    skippedCount_ = 0;
    return data;
}

ReportData ReadReport(LogSource& source, const ReportLimits& limits) {
    ReportGatherer gatherer(limits);
    LogReader reader(gatherer);
    ReadAll(source, reader);
    return gatherer.Finish(reader.LineCount());
}

}  // namespace report
