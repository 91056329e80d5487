#include "platform/backend.h"

#include <chrono>

#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/keyboard.h"
#include "platform/power_on.h"
#include "platform/runtime.h"
#include "platform/screen_reader.h"
#include "platform/text_screen.h"

namespace pc {

namespace {

// What runs when no backend is attached: no keys ever arrive, waits return at
// once, the clock stands at its defaults. A blocking look ends the program,
// as the key script running out does in the runner.
class NoHost : public Backend {
public:
    void OnLook(bool blocking) override {
        if (blocking && kbd::BufferEmpty()) throw ProgramExit{90};
    }
    void Delay(int) override {}
    void Tone(int) override {}
    TimeOfDay Now() override { return {}; }
    Date Today() override { return {}; }
};

NoHost noHost;
Backend* host = &noHost;

}  // namespace

std::int64_t Backend::Milliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Attach(Backend* backend) {
    host = backend ? backend : &noHost;
    detail::ResetGraphics();
    detail::ForgetFolder();
    detail::ResetSpeaker();
    text::SetAttr(0x07);
    text::SetMode(text::kCO80);
    kbd::Clear();
    SetRandSeed(0);
    host->Attached();
}

Backend& Host() { return *host; }

void Announce(const std::string& words) { host->Announce(words); }

LockAnswer Backend::Lock(const std::string& name) { return files::LockFileHere(name); }
void Backend::Unlock(const std::string& name) { files::UnlockFileHere(name); }

}  // namespace pc
