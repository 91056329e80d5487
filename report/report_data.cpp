#include "report/report_data.h"

namespace report {

void ReportGatherer::OnDrill(const Drill& drill) {
    const std::size_t pupil = counter_.Add(drill);
    // Only the pupils shown one by one have lists of drills.
    if (pupil == FigureCounter::kOtherPupil || limits_.listedDrills == 0) return;
    if (latest_.size() == limits_.listedDrills) latest_.pop_front();
    ListedDrill& kept = latest_.emplace_back();
    kept.pupil = pupil;
    kept.drill = drill;
    kept.drill.pupil = std::string();  // the pupil's index says it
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
    for (ListedDrill& kept : latest_) kept.pupil = sortedPlace[kept.pupil];
    data.latest = std::move(latest_);
    latest_.clear();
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
