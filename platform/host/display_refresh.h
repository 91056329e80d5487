// When a host puts a new picture of the machine on show: at most about 60
// times a second, and only when the model may have changed, the output needs
// the picture again, or a blink phase turned. The paced host's loop
// (paced_host.h) asks it.
#pragma once

#include <chrono>

#include "platform/host/monitor.h"

namespace pc::monitor {

class DisplayRefresh {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration kFrameInterval = std::chrono::microseconds(16667);
    static constexpr Clock::duration kBlinkStep = std::chrono::milliseconds(133);

    enum class Rhythm {
        // As on a VGA: the cursor changes every 133 ms, blinking characters
        // every second change (about 1.9 times a second on and off).
        kVga,
        // Blinking characters as on a VGA, the cursor at the same pace in
        // turn with them (shown while they are hidden): half the pictures,
        // for hosts where each picture costs (a browser page).
        kInTurn,
    };

    // Blink phases count from `epoch`.
    explicit DisplayRefresh(Clock::time_point epoch, Rhythm rhythm = Rhythm::kVga) : epoch_(epoch), rhythm_(rhythm) {}

    // The program ran: the model may differ from the picture on show.
    void ModelMayHaveChanged() { modelChanged_ = true; }
    // The output lost its picture (resized, exposed): draw it whole again.
    void RepaintAll() { repaint_ = true; }
    bool RepaintPending() const { return repaint_; }

    BlinkPhase PhaseAt(Clock::time_point now) const {
        const auto steps = (now - epoch_) / kBlinkStep;
        if (rhythm_ == Rhythm::kInTurn) return {steps % 4 < 2, steps % 4 >= 2};
        return {steps % 4 < 2, steps % 2 == 0};
    }

    // True when a new picture is due at `now`; `phase` is the one to draw.
    bool Due(Clock::time_point now, BlinkPhase& phase) const {
        if (now - lastPresent_ < kFrameInterval) return false;
        phase = PhaseAt(now);
        const bool phaseChanged = phase.characters != shownPhase_.characters || phase.cursor != shownPhase_.cursor;
        return modelChanged_ || repaint_ || phaseChanged;
    }

    // The picture of the model in `phase` was made.
    void Rendered(BlinkPhase phase) {
        modelChanged_ = false;
        shownPhase_ = phase;
    }

    // The picture went to the output at `at` (whole, if a repaint was due).
    void Presented(Clock::time_point at) {
        lastPresent_ = at;
        repaint_ = false;
    }

    // When the picture may next need an update: a frame interval after the
    // last one when the model may have changed, else the next blink step in
    // text mode (`blinking`), else never (time_point::max()).
    Clock::time_point Next(Clock::time_point now, bool blinking) const {
        if (modelChanged_ || repaint_)
            return now > lastPresent_ + kFrameInterval ? now : lastPresent_ + kFrameInterval;
        if (!blinking) return Clock::time_point::max();
        const auto step = rhythm_ == Rhythm::kInTurn ? 2 * kBlinkStep : kBlinkStep;
        const auto steps = (now - epoch_) / step;
        return epoch_ + (steps + 1) * step;
    }

private:
    Clock::time_point epoch_;
    Rhythm rhythm_;
    Clock::time_point lastPresent_{};
    bool modelChanged_ = true;
    bool repaint_ = true;
    BlinkPhase shownPhase_;
};

}  // namespace pc::monitor
