#include "report/figures.h"

#include <algorithm>
#include <unordered_map>

namespace report {

void Tally::Add(const Drill& drill) {
    ++drills;
    if (!drill.finished) {
        ++unfinished;
        return;
    }
    problems += drill.problems;
    errors += drill.errors;
    if (drill.problems > 0) {
        timedSeconds += drill.elapsedSeconds;
        timedProblems += drill.problems;
    }
}

std::optional<double> Accuracy(const Tally& tally) {
    const std::int64_t answers = tally.problems + tally.errors;
    if (answers <= 0) return std::nullopt;
    return static_cast<double>(tally.problems) / static_cast<double>(answers);
}

std::optional<double> SecondsPerProblem(const Tally& tally) {
    if (tally.timedProblems <= 0) return std::nullopt;
    return static_cast<double>(tally.timedSeconds) / static_cast<double>(tally.timedProblems);
}

namespace {

// Logs run in time order, so a drill's day is nearly always the last one
// or a new one; a day out of order is put in place by Tidy at the end.
void AddOnDay(std::vector<DayTally>& days, std::int64_t day, const Drill& drill) {
    if (days.empty() || days.back().day != day) days.push_back({day, {}});
    days.back().tally.Add(drill);
}

void Merge(Tally& into, const Tally& from) {
    into.drills += from.drills;
    into.unfinished += from.unfinished;
    into.problems += from.problems;
    into.errors += from.errors;
    into.timedSeconds += from.timedSeconds;
    into.timedProblems += from.timedProblems;
}

void Tidy(std::vector<DayTally>& days) {
    const auto earlier = [](const DayTally& a, const DayTally& b) { return a.day < b.day; };
    if (std::is_sorted(days.begin(), days.end(), earlier) &&
        std::adjacent_find(days.begin(), days.end(), [](const DayTally& a, const DayTally& b) {
            return a.day == b.day;
        }) == days.end()) {
        return;
    }
    std::stable_sort(days.begin(), days.end(), earlier);
    std::vector<DayTally> merged;
    for (const DayTally& d : days) {
        if (!merged.empty() && merged.back().day == d.day) {
            Merge(merged.back().tally, d.tally);
        } else {
            merged.push_back(d);
        }
    }
    days = std::move(merged);
}

}  // namespace

ClassFigures ComputeFigures(const ProgressLog& log) {
    ClassFigures figures;
    std::unordered_map<std::string, std::size_t> index;

    for (std::size_t i = 0; i < log.drills.size(); ++i) {
        const Drill& drill = log.drills[i];
        auto [it, added] = index.try_emplace(drill.pupil, figures.pupils.size());
        if (added) {
            figures.pupils.emplace_back();
            figures.pupils.back().name = drill.pupil;
        }
        PupilFigures& pupil = figures.pupils[it->second];
        const int op = drill.operation - 1;
        const std::int64_t day = DayNumber(drill.startDate);

        pupil.all.Add(drill);
        pupil.byOperation[op].Add(drill);
        pupil.drills.push_back(i);
        const Moment start = drill.Start();
        if (pupil.drills.size() == 1 || start > pupil.lastStart) pupil.lastStart = start;
        AddOnDay(pupil.days, day, drill);
        AddOnDay(pupil.daysByOperation[op], day, drill);

        figures.all.Add(drill);
        if (i == 0 || day < figures.firstDay) figures.firstDay = day;
        if (i == 0 || day > figures.lastDay) figures.lastDay = day;
    }

    for (PupilFigures& pupil : figures.pupils) {
        Tidy(pupil.days);
        for (auto& days : pupil.daysByOperation) Tidy(days);
    }
    std::sort(figures.pupils.begin(), figures.pupils.end(),
              [](const PupilFigures& a, const PupilFigures& b) { return a.name < b.name; });
    return figures;
}

}  // namespace report
