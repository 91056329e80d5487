// A new host, by example: the whole of what a host supplies, for a window
// system, a terminal or a device of your own. Copy this file into
// platform/NAME/ (with a CMakeLists.txt: numbo_library(numbo_NAME), linking
// numbo_platform and numbo_host), put your system's calls where the
// comments say, and give apps/NAME/ one main per program:
//
//     int main() { return pc::templated::RunInTemplate(drill::Program); }
//
// The build compiles this file (it links into nothing), so it stays true to
// the platform's interfaces. As it stands it runs a program with no output,
// no sound and no keys: a blocking key read ends it, as the runner's key
// script running out does. platform/sdl/window_backend.cpp is the same shape
// with SDL's calls filled in.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/host/local_clock.h"
#include "platform/host/monitor.h"
#include "platform/host/monitor_blit.h"
#include "platform/host/paced_host.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"

namespace pc::templated {

namespace {

// A host on a wall clock with a picture on show derives from PacedHost,
// which turns the program's waits and key reads into sleeps, event pumps and
// pictures at the right moments. A host whose time is virtual (the runner)
// derives from pc::Backend itself and answers OnLook and Delay on its own.
class TemplateHost final : public PacedHost {
public:
    // Blink phases count from now, in the VGA's rhythm.
    TemplateHost() : PacedHost(Clock::now(), Rhythm::kVga) {}

    // The speaker: a square wave of `hz` (0: silence) on your sound output.
    void Tone(int hz) override { (void)hz; }

    // The machine's clock: the local time and date (or your device's).
    TimeOfDay Now() override { return LocalTimeOfDay(); }
    Date Today() override { return LocalDate(); }

    // The program ends with a run-time error (already on stderr): say so
    // where a person sees it, if that is not the terminal.
    void ReportFatal(const std::string& message) override { (void)message; }

    // The rest of pc::Backend has defaults that a host with the folder on
    // disk keeps: FolderNeeded, FileChanged (the disk already holds every
    // change), Lock/Unlock (an advisory lock on a file of the folder) and
    // Announce (words for a screen reader, for a host that speaks to one).

private:
    // Takes every event waiting: each key as its PC bytes into the keyboard
    // buffer (platform/host/pc_keys.h maps key names and typed text), and a
    // request to close: pc::CloseRequested() asks the program, and
    // throwing pc::ProgramExit{0} ends it.
    void Pump(Moment) override {
        // for (each key event) pc::kbd::PushKey(BytesOf(event));
    }

    // Sleeps until `until` or until an event comes (time_point::max(): no
    // time limit). This template has no events: a look with no key to come
    // ends the program rather than sleep for ever.
    void WaitUntil(Clock::time_point until, Moment moment) override {
        if (moment == Moment::kLook && pc::kbd::BufferEmpty()) throw ProgramExit{90};
        if (until != Clock::time_point::max()) std::this_thread::sleep_until(until);
    }

    // Renders the model and puts what changed (or all of it, `whole`) on
    // show: monitor::RenderFrame gives colour numbers, monitor::FitPicture
    // the picture's place in your output, monitor::DrawArea the scaled
    // pixels in your output's memory. False when nothing changed.
    bool Show(monitor::BlinkPhase phase, bool whole) override {
        monitor::RenderFrame(frame_, phase);
        const bool changed = whole || frame_.pixels != shown_.pixels;
        shown_ = frame_;
        return changed;
    }

    monitor::Frame frame_, shown_;
};

}  // namespace

// Attaches the host (the machine goes to power-on state), runs the program
// and gives its exit code.
int RunInTemplate(const std::function<void()>& body) {
    TemplateHost host;
    Attach(&host);
    const int code = Run(body);
    Attach(nullptr);
    return code;
}

}  // namespace pc::templated
