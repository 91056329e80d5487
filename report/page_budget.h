// The page's budget: how many of its bytes are spoken for. The parts every
// page has are counted first (the style, the header, the overview, each
// pupil's section head and its list's frame, the notes); then each pupil's
// charts are taken while they fit beside the drill lists' share; then the
// latest drills' rows while they fit at all. So a page never grows past its
// limit (ReportLimits::pageBytes), whatever the log holds.
#pragma once

#include <cstddef>

namespace report {

class PageBudget {
public:
    // Room kept for a section's note on its drill list or its charts.
    static constexpr std::size_t kSectionNoteBytes = 256;
    // Room kept for the header's notes on what the page leaves out.
    static constexpr std::size_t kHeaderBytes = 4096;
    // The drill lists get at least this much of the page, the charts the rest.
    static constexpr std::size_t kDrillRowsBytes = 3'000'000;

    explicit PageBudget(std::size_t limit) : limit_(limit) {}

    // Counts bytes every page has, whether or not they fit.
    void Count(std::size_t bytes) { used_ += bytes; }
    // Takes `bytes` when they fit and leave `reserve` bytes free; false, and
    // nothing taken, when they do not.
    bool Take(std::size_t bytes, std::size_t reserve = 0);
    // A pupil's charts: taken while the drill lists keep their share.
    bool TakeCharts(std::size_t bytes) { return Take(bytes, kDrillRowsBytes); }

    // What is still free once `reserve` bytes are kept aside.
    std::size_t Room(std::size_t reserve = 0) const {
        return limit_ > used_ + reserve ? limit_ - used_ - reserve : 0;
    }

    std::size_t Used() const { return used_; }
    std::size_t Limit() const { return limit_; }

private:
    std::size_t limit_;
    std::size_t used_ = 0;
};

}  // namespace report
