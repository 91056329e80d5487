/*
 * Counts drills one at a time into tallies for the whole log, for each pupil, and for each pupil's
 * periods, overall and by operation. Add puts a drill into figures_ and, for a pupil within the
 * limit, into that pupil's period maps, which all share one width. When the maps together hold too
 * many entries, WidenPeriods rebuilds them with a doubled width. Finish turns the maps into
 * ordered lists, sorts the pupils by name and resets the counter, so an index from Add must
 * afterwards be mapped through sortedPlace.
 */
#include "report/figures.h"

#include <algorithm>
#include <functional>
#include <numeric>

namespace report {

namespace {

// Periods are counted from the first day a log can name (year 0), so that a
// period of this many days holds every possible date and widening stops
// there whatever the limit: at one period per pupil and operation.
const std::int64_t kFirstDay = DayNumber({0, 1, 1});
// 4,194,304 days, over 11,000 years. A power of two, so doubling from 1 lands on it exactly.
constexpr std::int64_t kWidestPeriod = std::int64_t{1} << 22;

// With a width of 4, a day 10 days after kFirstDay gives 10 / 4 * 4 = 8: the period of days 8 to
// 11. The division rounds down only because no day comes before kFirstDay.
std::int64_t PeriodOf(std::int64_t day, std::int64_t width) { return kFirstDay + (day - kFirstDay) / width * width; }

std::vector<DayTally> InOrder(const std::map<std::int64_t, Tally>& periods) {
    std::vector<DayTally> days;
    days.reserve(periods.size());
    for (const auto& [day, tally] : periods) days.push_back({day, tally});
    return days;
}

}  // namespace

void Tally::Add(const DrillFacts& drill) {
    ++drills;
    // An unfinished drill adds to the two counts and nothing else, so it can't shift accuracy or
    // pace.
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

void Tally::Add(const Tally& other) {
    drills += other.drills;
    unfinished += other.unfinished;
    problems += other.problems;
    errors += other.errors;
    timedSeconds += other.timedSeconds;
    timedProblems += other.timedProblems;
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

// The lookup comes before the limit, so pupils already known are still counted once the list is
// full. A new name grows index_, pupils and periods_ together, which keeps one index good for all
// three.
std::size_t FigureCounter::PupilOf(const std::string& name) {
    if (const auto it = index_.find(name); it != index_.end()) return it->second;
    if (figures_.pupils.size() >= limits_.pupils) return kOtherPupil;
    const std::size_t i = figures_.pupils.size();
    index_.emplace(name, i);
    figures_.pupils.emplace_back().name = name;
    periods_.emplace_back();
    return i;
}

void FigureCounter::AddToPeriod(Periods& periods, std::int64_t day, const Drill& drill) {
    auto [it, added] = periods.try_emplace(PeriodOf(day, figures_.dayWidth));
    it->second.Add(drill);
    // dayTallies_ is the sum of the sizes of all the maps, so only a new entry raises it.
    if (added) ++dayTallies_;
}

// Twice as long periods, until the count is within the limit again. Each
// call doubles the width, so it runs at most some twenty times per log.
void FigureCounter::WidenPeriods() {
    while (dayTallies_ > limits_.dayTallies && figures_.dayWidth < kWidestPeriod) {
        figures_.dayWidth *= 2;
        dayTallies_ = 0;
        for (PupilPeriods& pupil : periods_) {
            for (Periods& periods : pupil) {
                Periods wider;
                for (const auto& [day, tally] : periods) {
                    // Each old period lies wholly inside one wider period, so its first day is
                    // enough to place it. Going from 1 to 2 days, offsets 4 and 5 both land on 4
                    // and are merged.
                    wider[PeriodOf(day, figures_.dayWidth)].Add(tally);
                }
                periods = std::move(wider);
                dayTallies_ += periods.size();
            }
        }
    }
}

std::size_t FigureCounter::Add(const Drill& drill) {
    const std::int64_t day = DayNumber(drill.startDate);
    // A count of 0 marks the first drill, so these tests must run before all.Add raises it.
    if (figures_.all.drills == 0 || day < figures_.firstDay) figures_.firstDay = day;
    if (figures_.all.drills == 0 || day > figures_.lastDay) figures_.lastDay = day;
    figures_.all.Add(drill);

    const std::size_t i = PupilOf(drill.pupil);
    if (i == kOtherPupil) {
        OtherPupils& others = figures_.others;
        others.all.Add(drill);
        const std::uint64_t hash = std::hash<std::string>{}(drill.pupil);
        if (otherNames_.size() < limits_.countedOtherNames) {
            otherNames_.insert(hash);
        } else if (!otherNames_.count(hash)) {
            others.moreNames = true;
        }
        others.names = otherNames_.size();
        return i;
    }

    PupilFigures& pupil = figures_.pupils[i];
    const Moment start = drill.Start();
    if (pupil.all.drills == 0 || start > pupil.lastStart) pupil.lastStart = start;
    pupil.all.Add(drill);
    pupil.byOperation[drill.operation - 1].Add(drill);
    // Each drill goes into two maps, so it can add two entries at once.
    AddToPeriod(periods_[i][0], day, drill);
    AddToPeriod(periods_[i][drill.operation], day, drill);
    if (dayTallies_ > limits_.dayTallies) WidenPeriods();
    return i;
}

ClassFigures FigureCounter::Finish(std::vector<std::size_t>* sortedPlace) {
    for (std::size_t i = 0; i < figures_.pupils.size(); ++i) {
        PupilFigures& pupil = figures_.pupils[i];
        pupil.days = InOrder(periods_[i][0]);
        for (int op = 0; op < 7; ++op) pupil.daysByOperation[op] = InOrder(periods_[i][op + 1]);
        // Frees this pupil's maps before the next pupil's lists are made.
        periods_[i] = {};
    }
    std::vector<std::size_t> byName(figures_.pupils.size());
    std::iota(byName.begin(), byName.end(), 0);
    std::sort(byName.begin(), byName.end(),
              [&](std::size_t a, std::size_t b) { return figures_.pupils[a].name < figures_.pupils[b].name; });
    ClassFigures figures = std::move(figures_);
    std::vector<PupilFigures> sorted;
    sorted.reserve(byName.size());
    for (const std::size_t i : byName) sorted.push_back(std::move(figures.pupils[i]));
    figures.pupils = std::move(sorted);
    if (sortedPlace) {
        sortedPlace->assign(byName.size(), 0);
        // Inverts byName: {2, 0, 1} there gives {1, 2, 0} here.
        for (std::size_t place = 0; place < byName.size(); ++place) (*sortedPlace)[byName[place]] = place;
    }

    // This also puts the period width back to 1 for the next log.
    figures_ = {};
    index_.clear();
    periods_.clear();
    dayTallies_ = 0;
    otherNames_.clear();
    return figures;
}

ClassFigures ComputeFigures(const ProgressLog& log) {
    FigureCounter counter;
    for (const Drill& drill : log.drills) counter.Add(drill);
    return counter.Finish();
}

}  // namespace report
