/*
 * Counts answers per pupil and fact as they arrive and turns the counts into sorted figures at the
 * end. OnAnswer numbers the names in order of appearance and packs that number and the problem
 * into one key for the counts, while OnDrill keeps the latest ranges by name; the two meet only in
 * Finish. Finish unpacks the keys, derives states and medians, sums up the class and empties the
 * counter. Memory is bounded by the limits on names and facts and by a fixed ring of times.
 */
#include "report/fact_table.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace report {

namespace {

// Stored in two bits each in Counts::recent, so the values must stay within 0 to 3.
enum Outcome : std::uint8_t { kFast = 0, kRightSlowly = 1, kMiss = 2 };

char SignOf(int operation) {
    static constexpr char kSigns[] = {'+', '-', 'x', '/'};
    // The mask keeps the index inside the table whatever the operation; 1 to 4 become 0 to 3.
    return kSigns[(operation - 1) & 3];
}

// From the lowest bit up: 16 bits of second, 16 of first, 3 of operation, then the pupil. Finish
// takes the key apart with the same shifts, so both must change together.
std::uint64_t KeyOf(std::uint32_t pupil, int operation, std::int16_t first, std::int16_t second) {
    // The casts to 16 bits stop a negative operand from spreading its sign over the operation and
    // the pupil.
    return (static_cast<std::uint64_t>(pupil) << 35) | (static_cast<std::uint64_t>(operation & 7) << 32) |
           (static_cast<std::uint64_t>(static_cast<std::uint16_t>(first)) << 16) | static_cast<std::uint16_t>(second);
}

// Reads the outcomes from the latest back. One miss settles it; fast, slow, fast is fluent, but a
// single fast ask is still slow, as two are needed.
FactState StateOf(std::uint8_t recent, std::uint8_t count) {
    if (count == 0) return FactState::kNotAsked;
    int fast = 0;
    for (std::uint8_t i = 0; i < count; ++i) {
        const int outcome = (recent >> (2 * i)) & 3;
        if (outcome == kMiss) return FactState::kMissed;
        if (outcome == kFast) ++fast;
    }
    return fast >= 2 ? FactState::kFluent : FactState::kSlow;
}

template <std::size_t N>
std::optional<std::int64_t> Median(const std::array<std::uint16_t, N>& ring, std::size_t count) {
    if (count == 0) return std::nullopt;
    // A copy is sorted because the ring must keep its order of arrival. The first count slots are
    // the filled ones, as the ring fills from slot 0.
    std::array<std::uint16_t, N> sorted = ring;
    std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count));
    if (count % 2 == 1) return sorted[count / 2];
    // The mean of the middle two, halves rounded up: 231 and 234 give 233.
    return (static_cast<std::int64_t>(sorted[count / 2 - 1]) + sorted[count / 2] + 1) / 2;
}

}  // namespace

std::string SecondsOfCentiseconds(std::int64_t centiseconds) {
    // Rounds to the nearest tenth, halves up: 234 gives "2.3" and 235 gives "2.4". Expects 0 or
    // more.
    const std::int64_t tenths = (centiseconds + 5) / 10;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string ProblemText(int operation, std::int16_t first, std::int16_t second) {
    return std::to_string(first) + SignOf(operation) + std::to_string(second);
}

void FactCounter::OnAnswer(const AnswerLine& a) {
    // Counted before any limit is tested, so the total includes retries and the answers left out.
    ++answers_;
    const int operation = OperationOfSign(a.sign);
    std::uint32_t pupil;
    const auto found = index_.find(std::string(a.pupil));
    if (found != index_.end()) {
        pupil = found->second;
    } else if (names_.size() < limits_.pupils) {
        // The number is the name's position in names_, which Finish relies on.
        pupil = static_cast<std::uint32_t>(names_.size());
        names_.emplace_back(a.pupil);
        index_.emplace(names_.back(), pupil);
    } else {
        ++leftOut_;
        return;
    }
    const std::uint64_t key = KeyOf(pupil, operation, a.first, a.second);
    auto it = facts_.find(key);
    if (it == facts_.end()) {
        // Only new pairs are refused; facts already held go on being counted.
        if (facts_.size() >= limits_.facts) {
            ++leftOut_;
            return;
        }
        it = facts_.emplace(key, Counts{}).first;
    }
    Counts& c = it->second;
    // Retries belong to the ask before them; a retry with no ask before it
    // (the file began after the miss) still tells of a miss.
    if (a.tryNumber > 1 && c.asked > 0) return;
    // Only a right first try changes this. A retry that opens the record counts as a missed ask
    // even if it was right.
    Outcome outcome = kMiss;
    ++c.asked;
    if (a.tryNumber == 1 && a.verdict == AnswerVerdict::kRight) {
        ++c.rightFirstTime;
        outcome = a.ms <= fluentMs_ ? kFast : kRightSlowly;
        // Capped so that a very long time cannot wrap round to a short one in 16 bits.
        c.times[c.timesNext] = static_cast<std::uint16_t>(std::min<std::int64_t>(a.ms / 10, 65535));
        // After slot 31 comes slot 0, so the 33rd time replaces the oldest.
        c.timesNext = static_cast<std::uint8_t>((c.timesNext + 1) % kTimesKept);
        if (c.timesCount < kTimesKept) ++c.timesCount;
    } else {
        ++c.missed;
        if (a.tryNumber == 1 && a.verdict == AnswerVerdict::kTimeout) ++c.timedOut;
    }
    // Moves older outcomes up two bits and drops the fourth: fast, slow, miss gives 0, 1, 6, and
    // another fast gives 24.
    c.recent = static_cast<std::uint8_t>(((c.recent << 2) | outcome) & 0x3F);
    if (c.recentCount < 3) ++c.recentCount;
}

void FactCounter::OnDrill(const Drill& drill) {
    if (!drill.settings || drill.operation < 1 || drill.operation > 4) return;
    auto it = settings_.find(drill.pupil);
    if (it == settings_.end()) {
        // Names past the limit get no ranges, so their grids rest on the facts asked alone.
        if (settings_.size() >= limits_.rangeNames) return;
        it = settings_.emplace(drill.pupil, LatestSettings{}).first;
    }
    const auto op = static_cast<std::size_t>(drill.operation - 1);
    const Moment at = drill.Start();
    // Drills may come in any order, as an older one never replaces a newer; at equal moments the
    // last to arrive wins.
    if (it->second.ranges[op] && at < it->second.at[op]) return;
    const Settings& s = *drill.settings;
    it->second.ranges[op] = Ranges{s[0], s[1], s[2], s[3]};
    it->second.at[op] = at;
}

FactData FactCounter::Finish(std::int64_t lines, std::int64_t unreadable) {
    FactData data;
    data.fluentMs = fluentMs_;
    data.lines = lines;
    data.unreadable = unreadable;
    data.answers = answers_;
    data.answersLeftOut = leftOut_;
    data.read = true;

    // Keys hold positions in the unsorted names_, so an index is sorted instead, and place maps
    // old positions to new: names c, a, b give order 1, 2, 0 and place 2, 0, 1.
    std::vector<std::size_t> order(names_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return names_[a] < names_[b]; });
    std::vector<std::size_t> place(names_.size());
    data.pupils.resize(names_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        place[order[i]] = i;
        PupilFacts& p = data.pupils[i];
        p.name = std::move(names_[order[i]]);
        if (const auto s = settings_.find(p.name); s != settings_.end()) p.profileRanges = s->second.ranges;
    }

    std::map<std::tuple<int, std::int16_t, std::int16_t>, ClassFact> whole;
    for (const auto& [key, c] : facts_) {
        FactFigures f;
        f.operation = static_cast<int>((key >> 32) & 7);
        f.first = static_cast<std::int16_t>(static_cast<std::uint16_t>(key >> 16));
        f.second = static_cast<std::int16_t>(static_cast<std::uint16_t>(key));
        f.asked = c.asked;
        f.rightFirstTime = c.rightFirstTime;
        f.missed = c.missed;
        f.timedOut = c.timedOut;
        f.medianCentiseconds = Median(c.times, c.timesCount);
        f.state = StateOf(c.recent, c.recentCount);
        data.pupils[place[key >> 35]].facts.push_back(f);

        ClassFact& k = whole[{f.operation, f.first, f.second}];
        k.operation = f.operation;
        k.first = f.first;
        k.second = f.second;
        k.missed += f.missed;
        k.asked += f.asked;
        // Each key is one pupil with one fact, so this counts different pupils.
        if (f.missed > 0) ++k.pupilsMissing;
    }
    // The hash map yields facts in no set order, and the grid's binary search needs this one.
    for (PupilFacts& p : data.pupils) {
        std::sort(p.facts.begin(), p.facts.end(), [](const FactFigures& a, const FactFigures& b) {
            return std::tie(a.operation, a.first, a.second) < std::tie(b.operation, b.first, b.second);
        });
    }
    // The map runs by operation and operands, and the stable sort keeps that order among full
    // ties.
    for (const auto& [key, k] : whole) {
        if (k.missed > 0) data.mostMissed.push_back(k);
    }
    // Most missed first; among equals the one missed by more pupils, then
    // the one asked less often (missed more often per ask).
    std::stable_sort(data.mostMissed.begin(), data.mostMissed.end(), [](const ClassFact& a, const ClassFact& b) {
        return std::make_tuple(-a.missed, -a.pupilsMissing, a.asked) <
               std::make_tuple(-b.missed, -b.pupilsMissing, b.asked);
    });
    if (data.mostMissed.size() > kMostMissedShown) data.mostMissed.resize(kMostMissedShown);

    // The names were moved out above; clearing everything lets the counter start afresh with the
    // same limits.
    names_.clear();
    index_.clear();
    facts_.clear();
    settings_.clear();
    answers_ = leftOut_ = 0;
    return data;
}

// The pointers lead into pupil.facts and hold only while it is unchanged.
std::vector<const FactFigures*> FactsToPractise(const PupilFacts& pupil, std::size_t count) {
    std::vector<const FactFigures*> list;
    for (const FactFigures& f : pupil.facts) {
        if (f.state == FactState::kMissed || f.state == FactState::kSlow) list.push_back(&f);
    }
    // A fact never right at the first try counts as the slowest.
    auto slowness = [](const FactFigures* f) { return f->medianCentiseconds.value_or(INT64_MAX); };
    std::stable_sort(list.begin(), list.end(), [&](const FactFigures* a, const FactFigures* b) {
        if (a->missed != b->missed) return a->missed > b->missed;
        return slowness(a) > slowness(b);
    });
    if (list.size() > count) list.resize(count);
    return list;
}

}  // namespace report
