#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "cp437/cp437.h"
#include "platform/backend.h"
#include "platform/close_request.h"
#include "platform/graphics.h"
#include "platform/host/local_clock.h"
#include "platform/host/monitor.h"
#include "platform/host/monitor_blit.h"
#include "platform/host/paced_host.h"
#include "platform/host/palette.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/square_wave.h"

namespace pc::sdl {

namespace {

using pc::monitor::BlinkPhase;
using pc::monitor::ChangedAreas;
using pc::monitor::DrawArea;
using pc::monitor::FillArea;
using pc::monitor::FitPicture;
using pc::monitor::Frame;
using pc::monitor::Rect;
using pc::monitor::RenderFrame;
using pc::monitor::Target;
using Clock = std::chrono::steady_clock;
using Duration = Clock::duration;
using namespace std::chrono_literals;

// Below this the rest of a wait is slept precisely instead of in the event wait,
// whose timeout has only millisecond resolution.
constexpr Duration kFineSleep = 2ms;

constexpr int kSampleRate = 48000;
constexpr std::int16_t kAmplitude = 3000;  // of 32767: clearly audible, not loud

struct Audio {
    std::atomic<int> hz{0};
    SquareWave wave;  // only touched by the audio thread
    int sampleRate = kSampleRate;
};

void AudioCallback(void* userdata, Uint8* stream, int len) {
    auto* audio = static_cast<Audio*>(userdata);
    FillSquareWave(audio->wave, audio->hz.load(std::memory_order_relaxed), audio->sampleRate, kAmplitude,
                   reinterpret_cast<std::int16_t*>(stream), len / static_cast<int>(sizeof(std::int16_t)));
}

// The speaker. The sound device is opened at the first tone and closed again
// while the program sits silent waiting for a key: an open device keeps SDL's
// audio thread waking every few milliseconds, which would cost an idle
// classroom machine more than the whole program does.
class Speaker {
public:
    ~Speaker() { Close(); }

    // False when there is no sound device: the program runs silent.
    bool Start() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        available_ = true;
        return true;
    }

    void Tone(int hz) {
        audio_.hz.store(std::max(hz, 0), std::memory_order_relaxed);
        if (hz > 0 && device_ == 0 && available_) Open();
    }

    // The program waits for a key: let the device go when nothing sounds.
    void Idle() {
        if (device_ != 0 && audio_.hz.load(std::memory_order_relaxed) == 0) Close();
    }

    void Close() {
        if (device_ == 0) return;
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }

private:
    void Open() {
        SDL_AudioSpec want{};
        want.freq = kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 256;  // about 5 ms, so tones start and stop on time
        want.callback = AudioCallback;
        want.userdata = &audio_;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            available_ = false;  // no device after all: stop looking for one
            return;
        }
        audio_.sampleRate = have.freq;
        SDL_PauseAudioDevice(device_, 0);
    }

    Audio audio_;
    SDL_AudioDeviceID device_ = 0;
    bool available_ = false;
};

// Milliseconds to wait for `span`, rounded up so a wake-up is never early.
int CeilMs(Duration span) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(span).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 1000));
}

class WindowBackend final : public PacedHost {
public:
    WindowBackend(const char* title, SDL_Window* window, Speaker* speaker)
        : PacedHost(Clock::now(), Rhythm::kVga), title_(title), window_(window), speaker_(speaker) {}

    void Tone(int hz) override {
        if (speaker_ != nullptr) speaker_->Tone(hz);
    }

    TimeOfDay Now() override { return LocalTimeOfDay(); }

    Date Today() override { return LocalDate(); }

    void ReportFatal(const std::string& message) override {
        // Without a display (dummy or offscreen driver) the message on stderr
        // is all there is; a message box would fail or, worse, find some
        // other display.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver == nullptr || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) {
            return;
        }
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title_.c_str(), pc::cp437::ToUtf8(message).c_str(), window_);
    }

    // Shows the power-on screen at once, before the program first looks.
    void ShowFirstPicture() {
        RepaintAll();
        Refresh();
    }

private:
    // Takes every waiting window event. Closing the window ends the program,
    // unless the program's close handler asks to go on.
    void Pump(Moment) override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // A keypad digit key's text input comes right after its key event:
            // with it the key typed its digit, without it the key navigates.
            if (!pendingKeypad_.empty() && event.type != SDL_TEXTINPUT) PushKey(pendingKeypad_);
            pendingKeypad_.clear();
            Handle(event);
        }
        PushKey(pendingKeypad_);
        pendingKeypad_.clear();
        if (closeRequested_) {
            closeRequested_ = false;  // the handler may look at the keyboard itself
            if (pc::CloseRequested()) throw pc::ProgramExit{0};
        }
    }

    void Handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT: closeRequested_ = true; break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: closeRequested_ = true; break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESTORED: RepaintAll(); break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN: {
                const auto keycode = static_cast<std::int32_t>(event.key.keysym.sym);
                const auto mod = static_cast<std::uint16_t>(event.key.keysym.mod);
                if (IsFullscreenToggle(keycode, mod)) {
                    if (event.key.repeat == 0) ToggleFullscreen();
                    break;
                }
                if (IsKeypadDigit(keycode)) {
                    pendingKeypad_ = KeyBytes(keycode, mod);
                } else {
                    PushKey(KeyBytes(keycode, mod));
                }
                break;
            }
            case SDL_TEXTINPUT:
                for (const char byte : TextBytes(event.text.text)) PushKey(std::string(1, byte));
                break;
            default: break;
        }
    }

    // One key's bytes into the keyboard buffer, unless the buffer is full.
    static void PushKey(const std::string& bytes) { pc::kbd::PushKey(bytes); }

    void ToggleFullscreen() {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        RepaintAll();
    }

    // A look sleeps in the event wait, so a key or a window event wakes it
    // at once. A program's own wait wakes a little early from the event
    // wait, whose timeout has only millisecond resolution, and sleeps the
    // rest precisely.
    void WaitUntil(Clock::time_point until, Moment moment) override {
        if (until == Clock::time_point::max()) {
            SDL_WaitEvent(nullptr);
            return;
        }
        const auto left = until - Clock::now();
        if (moment == Moment::kLook) {
            SDL_WaitEventTimeout(nullptr, std::max(1, CeilMs(left)));
        } else if (left > kFineSleep) {
            SDL_WaitEventTimeout(nullptr, std::max(1, CeilMs(left - kFineSleep)));
        } else {
            std::this_thread::sleep_until(until);
        }
    }

    // The program waits for a key: let the sound device go while it is silent.
    void Idle() override {
        if (speaker_ != nullptr) speaker_->Idle();
    }

    // Renders the model in `phase` and puts the parts of the new frame that
    // changed (everything after a resize or an exposure) into the window.
    // False when nothing changed.
    bool Show(BlinkPhase phase, bool repaint) override {
        RenderFrame(frame_, phase);
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) return false;
        const bool whole = repaint || surface != shownSurface_ || surface->w != shownWidth_ ||
                           surface->h != shownHeight_ || frame_.width != shown_.width ||
                           frame_.height != shown_.height;
        std::vector<Rect> areas;
        if (!whole) {
            areas = ChangedAreas(shown_, frame_);
            if (areas.empty()) return false;
        }
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        Target target;
        target.pixels = static_cast<std::uint8_t*>(surface->pixels);
        target.pitch = surface->pitch;
        target.bytesPerPixel = surface->format->BytesPerPixel;
        target.width = surface->w;
        target.height = surface->h;
        for (int i = 0; i < 16; ++i) {
            target.colours[i] = SDL_MapRGB(surface->format, (kPalette[i] >> 16) & 0xFF, (kPalette[i] >> 8) & 0xFF,
                                           kPalette[i] & 0xFF);
        }
        const Rect fit = FitPicture(surface->w, surface->h);
        std::vector<SDL_Rect> rects;
        if (whole) {
            FillArea(target, {0, 0, surface->w, surface->h}, SDL_MapRGB(surface->format, 0, 0, 0));
            DrawArea(frame_, {0, 0, frame_.width, frame_.height}, fit, target);
        } else {
            for (const Rect& area : areas) {
                const Rect drawn = DrawArea(frame_, area, fit, target);
                if (drawn.w > 0 && drawn.h > 0) rects.push_back({drawn.x, drawn.y, drawn.w, drawn.h});
            }
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (whole || rects.size() > 64) {
            SDL_UpdateWindowSurface(window_);
        } else if (!rects.empty()) {
            SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
        }
        std::swap(frame_, shown_);
        shownSurface_ = surface;
        shownWidth_ = surface->w;
        shownHeight_ = surface->h;
        return true;
    }

    std::string title_;
    SDL_Window* window_;
    Speaker* speaker_;  // null when there is no sound

    bool closeRequested_ = false;
    Frame frame_;  // the picture being made
    Frame shown_;  // the picture in the window
    const SDL_Surface* shownSurface_ = nullptr;
    int shownWidth_ = 0;
    int shownHeight_ = 0;
    std::string pendingKeypad_;  // a keypad key's navigation bytes, unless text follows
};

// Everything SDL, released in reverse order however the program ends.
struct SdlSession {
    SDL_Window* window = nullptr;
    Speaker speaker;

    ~SdlSession() {
        speaker.Close();  // before SDL goes
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

// The window's first size: twice 640 x 480 when that fits on the display,
// else the largest 4:3 size that fits, but not below 640 x 480.
void FirstWindowSize(int& width, int& height) {
    width = 1280;
    height = 960;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
    // Room for the title bar and borders the window manager adds.
    const int roomW = usable.w - 16;
    const int roomH = usable.h - 48;
    if (roomW >= 1280 && roomH >= 960) return;
    width = std::max(640, std::min(roomW, roomH * 4 / 3));
    height = width * 3 / 4;
}

}  // namespace

int RunInWindow(const char* title, const std::function<void()>& body) {
    // The picture goes straight into the window's pixels, only the parts that
    // changed, so a blinking cursor on an idle screen costs next to nothing.
    // Where SDL shows those pixels through a texture of its own (not on X11),
    // that must not wait for vsync either: a wait would lose time.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "%s: cannot open a window: %s\n", title, SDL_GetError());
        return 1;
    }
    SdlSession session;
    // On X11 the shared-memory window image takes small updates best; SDL
    // would otherwise route every update through an OpenGL texture.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    int width = 0;
    int height = 0;
    FirstWindowSize(width, height);
    session.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                      SDL_WINDOW_RESIZABLE);
    if (session.window == nullptr || SDL_GetWindowSurface(session.window) == nullptr) {
        std::fprintf(stderr, "%s: cannot open a window: %s\n", title, SDL_GetError());
        return 1;
    }
    SDL_SetWindowMinimumSize(session.window, 320, 240);
    const bool sound = session.speaker.Start();  // without a sound device the program runs silent
    SDL_StartTextInput();

    WindowBackend backend(title, session.window, sound ? &session.speaker : nullptr);
    pc::Attach(&backend);
    backend.ShowFirstPicture();
    const int code = pc::Run(body);
    backend.Tone(0);
    pc::Attach(nullptr);  // the backend goes with the window
    return code;
}

}  // namespace pc::sdl
