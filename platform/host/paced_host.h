// The program's waits and key reads on a host with a wall clock and a picture
// on show (the window and the browser page): one loop that sleeps until the
// next thing to do, takes the host's events, and puts a new picture on show
// when one is due. Waits that follow each other keep one schedule
// (wait_schedule.h); pictures come at most once a frame interval and on blink
// steps (display_refresh.h). A host supplies the hooks below; what is its own
// (SDL's event wait, the browser's Promises, the speaker) stays in the host.
#pragma once

#include <chrono>

#include "platform/backend.h"
#include "platform/host/display_refresh.h"
#include "platform/host/monitor.h"
#include "platform/host/wait_schedule.h"

namespace pc {

class PacedHost : public Backend {
public:
    using Clock = std::chrono::steady_clock;
    using Rhythm = monitor::DisplayRefresh::Rhythm;

    // Where the program is when the host takes its events or waits.
    enum class Moment {
        kLook,   // at the keyboard: a blocking look's wait ends with a key
        kDelay,  // in a wait of its own: keys go into the buffer, the wait goes on
    };

    // A look updates the picture; a blocking one sleeps until a key is in the
    // buffer, waking only when a picture may be due (a blink step while a
    // blink shows, else never).
    void OnLook(bool blocking) final;
    // Sleeps until the wait's deadline on the schedule, updating the picture
    // meanwhile.
    void Delay(int ms) final;
    // The loop's own clock, so that measured times agree with its waits.
    std::int64_t Milliseconds() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Time().time_since_epoch()).count();
    }

protected:
    // Blink phases count from `epoch`, in `rhythm`.
    PacedHost(Clock::time_point epoch, Rhythm rhythm);

    // The clock the loop reads (a test's fake clock).
    virtual Clock::time_point Time() { return Clock::now(); }
    // Takes the events waiting for the host; may end the program by throwing
    // pc::ProgramExit (the window closed).
    virtual void Pump(Moment moment) = 0;
    // Sleeps until `until` (time_point::max(): no time limit) or until an
    // event comes that may matter (a key in a look); waking early is fine.
    virtual void WaitUntil(Clock::time_point until, Moment moment) = 0;
    // Makes the picture of the model in `phase` and puts it on show, `whole`
    // or only what changed. False when nothing went to the output.
    virtual bool Show(monitor::BlinkPhase phase, bool whole) = 0;
    // A blocking look found the buffer empty: the program waits for a person.
    virtual void Idle() {}
    // A look that does not block is over.
    virtual void Polled() {}

    // The output lost its picture (resized, exposed): the next one is whole.
    void RepaintAll() { refresh_.RepaintAll(); }
    // Puts the model on show now if a picture is due.
    void Refresh();

private:
    monitor::DisplayRefresh refresh_;
    WaitSchedule schedule_;
};

}  // namespace pc
