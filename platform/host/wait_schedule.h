// When a wait of the program ends, on the wall clock. Waits that follow each
// other run on one schedule: each ends its length after the deadline of the
// one before, so a late wake-up, a slow picture or the program's own drawing
// between two waits does not stretch a run of waits (a timer bar of 440 steps
// lasts 440 times its step). The paced host's loop (paced_host.h) keeps it.
#pragma once

#include <chrono>

namespace pc {

class WaitSchedule {
public:
    using Clock = std::chrono::steady_clock;

    // A wait that starts more than this after the last deadline starts a new
    // schedule.
    static constexpr Clock::duration kMaxCarry = std::chrono::milliseconds(100);

    // The deadline of a wait of `ms` milliseconds asked for at `now`.
    Clock::time_point Deadline(Clock::time_point now, int ms) const {
        const bool onSchedule = scheduled_ && now - lastDeadline_ <= kMaxCarry;
        return (onSchedule ? lastDeadline_ : now) + std::chrono::milliseconds(ms);
    }

    // The wait with this deadline is over: the next one follows on from it.
    void Ended(Clock::time_point deadline) {
        lastDeadline_ = deadline;
        scheduled_ = true;
    }

    // The program waits for a person now: the next wait starts afresh.
    void Break() { scheduled_ = false; }

private:
    Clock::time_point lastDeadline_{};
    bool scheduled_ = false;
};

}  // namespace pc
