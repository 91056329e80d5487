/*
 * Runs the program's key looks and delays as loops that take events, refresh the picture and sleep
 * until something is due. Both mark the model as changed first, because the program may have
 * altered it since the last call.
 */
#include "platform/host/paced_host.h"

#include <algorithm>

#include "platform/keyboard.h"

namespace pc {

PacedHost::PacedHost(Clock::time_point epoch, Rhythm rhythm) : refresh_(epoch, rhythm) {}

void PacedHost::OnLook(bool blocking) {
    refresh_.ModelMayHaveChanged();
    Pump(Moment::kLook);
    Refresh();
    if (!blocking) {
        Polled();
        return;
    }
    schedule_.Break();  // the program waits for a person now
    if (kbd::BufferEmpty()) Idle();
    while (kbd::BufferEmpty()) {
        WaitUntil(refresh_.Next(Time(), monitor::BlinkShows()), Moment::kLook);
        Pump(Moment::kLook);
        Refresh();
    }
}

void PacedHost::Delay(int ms) {
    refresh_.ModelMayHaveChanged();
    if (ms <= 0) {
        Pump(Moment::kDelay);
        Refresh();
        return;
    }
    const auto deadline = schedule_.Deadline(Time(), ms);
    for (;;) {
        Pump(Moment::kDelay);
        Refresh();
        // Read after Refresh, so time spent drawing counts towards the wait.
        const auto now = Time();
        if (now >= deadline) break;
        WaitUntil(std::min(deadline, refresh_.Next(now, monitor::BlinkShows())), Moment::kDelay);
    }
    schedule_.Ended(deadline);
}

void PacedHost::Refresh() {
    monitor::BlinkPhase phase;
    if (!refresh_.Due(Time(), phase)) return;
    const bool shown = Show(phase, refresh_.RepaintPending());
    // Done even if nothing was shown; a pending repaint then survives, since only Presented clears
    // it.
    refresh_.Rendered(phase);
    if (shown) refresh_.Presented(Time());
}

}  // namespace pc
