#include "platform/web/browser/web_backend.h"

#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cp437/cp437.h"
#include "platform/backend.h"
#include "platform/host/local_clock.h"
#include "platform/host/paced_host.h"
#include "platform/host/pc_keys.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/web/canvas_picture.h"
#include "platform/web/dom_keys.h"
#include "platform/web/folder_store.h"
#include "platform/web/page_protocol.h"
#include "platform/web/screen_text.h"

// The page's side: the host object web/host.js makes, which the page hands
// the program's module (Module.host). Waits and storage are awaited:
// ASYNCIFY keeps the program's blocking shape.

EM_JS(void, numbo_js_present, (const std::uint8_t* rgba, int x, int y, int w, int h),
      { Module.host.present(HEAPU8, rgba, x, y, w, h); });
EM_ASYNC_JS(void, numbo_js_sleep, (double ms, int wakeOnKey), { await Module.host.sleep(ms, wakeOnKey); });
EM_JS(void, numbo_js_tone, (int hz), { Module.host.tone(hz); });
EM_JS(void, numbo_js_quiet, (), { Module.host.quiet(); });
EM_JS(void, numbo_js_fatal, (const char* message), { Module.host.fatal(UTF8ToString(message)); });
EM_JS(void, numbo_js_ended, (int code), { Module.host.ended(code); });
EM_JS(void, numbo_js_begin, (), { Module.host.begin(Module); });
EM_ASYNC_JS(int, numbo_js_fill_folder, (const char* dir),
            { return await Module.host.fillFolder(FS, UTF8ToString(dir)); });
EM_JS(void, numbo_js_take_remote, (const char* dir), { Module.host.takeRemoteChanges(FS, UTF8ToString(dir)); });
// `kind`: a StoreRequest::Kind. Answers a StoreNeed: what storage needs of it.
EM_JS(int, numbo_js_store_needs, (int kind, const char* name, const char* from),
      { return Module.host.storeNeeds(kind, UTF8ToString(name), UTF8ToString(from)); });
// Answers 1 once stored, 0 when storage failed.
EM_ASYNC_JS(int, numbo_js_store,
            (int kind, const char* name, const char* from, const char* bytes, int length, double at), {
                return await Module.host.store(kind, UTF8ToString(name), UTF8ToString(from),
                                               HEAPU8.slice(bytes, bytes + length), at);
            });
// Answers a pc::LockAnswer.
EM_ASYNC_JS(int, numbo_js_lock, (const char* name), { return await Module.host.lock(UTF8ToString(name)); });
EM_JS(void, numbo_js_unlock, (const char* name), { Module.host.unlock(UTF8ToString(name)); });
// The program looks at an empty keyboard buffer: the page delivers the next
// press it holds (text that arrived at once, keys typed while the program
// loaded) through numbo_web_key or numbo_web_text. Answers 1 when one went in.
EM_JS(int, numbo_js_take_queued, (), { return Module.host.takeQueued(); });
// A new picture is on show: the page reads the screen's words a moment later
// (numbo_web_screen_update), for a screen reader.
EM_JS(void, numbo_js_screen_changed, (), { Module.host.screenChanged(); });
EM_JS(void, numbo_js_announce, (const char* words), { Module.host.announce(UTF8ToString(words)); });

namespace pc::web {

namespace {

// The screen as the page last read it, for a screen reader.
ScreenWatch screenWatch;

using Clock = std::chrono::steady_clock;
using pc::monitor::BlinkPhase;

constexpr char kFolder[] = "/classroom";
// A program that only polls the keyboard still lets the page take its events
// and show its pictures this often.
constexpr auto kPollYield = std::chrono::milliseconds(50);

double MsUntil(Clock::time_point when, Clock::time_point now) {
    if (when == Clock::time_point::max()) return -1;  // no end: until a key
    const double ms = std::chrono::duration<double, std::milli>(when - now).count();
    return std::max(1.0, std::ceil(ms));  // rounded up: never wake early
}

// A file from byte `from` to its end; nothing when it is shorter. Plain
// stdio: iostreams would double the size of the page's code.
std::optional<std::string> ReadFrom(const std::string& name, std::uint64_t from) {
    struct stat status {};
    if (stat(name.c_str(), &status) != 0 || static_cast<std::uint64_t>(status.st_size) < from) return std::nullopt;
    std::FILE* in = std::fopen(name.c_str(), "rb");
    if (in == nullptr) return std::nullopt;
    if (std::fseek(in, static_cast<long>(from), SEEK_SET) != 0) {
        std::fclose(in);
        return std::nullopt;
    }
    std::string bytes;
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) bytes.append(block, got);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return std::nullopt;
    return bytes;
}

class PageBackend final : public PacedHost {
public:
    // Each picture costs the browser a whole frame of its own, so the cursor
    // blinks in turn with blinking characters, both about twice a second.
    PageBackend() : PacedHost(Clock::now(), Rhythm::kInTurn), lastYield_(Clock::now()) {}

    void Tone(int hz) override {
        tone_ = hz;
        numbo_js_tone(hz);
    }

    TimeOfDay Now() override { return LocalTimeOfDay(); }
    Date Today() override { return LocalDate(); }

    void ReportFatal(const std::string& message) override { numbo_js_fatal(pc::cp437::ToUtf8(message).c_str()); }

    bool FileChanged(const FileChange& change) override {
        const StoreRequest::Kind kind = KindOf(change);
        if (kind == StoreRequest::Kind::Nothing) return true;
        const int answer = numbo_js_store_needs(static_cast<int>(kind), change.name.c_str(), change.from.c_str());
        const StoreNeed need = answer == static_cast<int>(StoreNeed::Nothing) ? StoreNeed::Nothing
                               : answer == static_cast<int>(StoreNeed::Name)  ? StoreNeed::Name
                                                                              : StoreNeed::Bytes;
        const auto request = RequestFor(change, need, ReadFrom);
        if (!request) return false;
        if (request->kind == StoreRequest::Kind::Nothing) return true;
        return numbo_js_store(static_cast<int>(request->kind), request->name.c_str(), request->from.c_str(),
                              request->bytes.data(), static_cast<int>(request->bytes.size()),
                              static_cast<double>(request->at)) != 0;
    }

    LockAnswer Lock(const std::string& name) override {
        // The lock is on the folder: numbo-server's pages log the teacher in
        // and take its lock as they fill it.
        FolderNeeded();
        const int answer = numbo_js_lock(name.c_str());
        if (answer == static_cast<int>(LockAnswer::Held) || answer == static_cast<int>(LockAnswer::Busy)) {
            return static_cast<LockAnswer>(answer);
        }
        return LockAnswer::NoLocking;
    }

    void Unlock(const std::string& name) override { numbo_js_unlock(name.c_str()); }

    // Words of several lines keep their line feeds (which code page 437
    // would show as a glyph).
    void Announce(const std::string& words) override {
        std::string text;
        std::size_t from = 0;
        for (std::size_t end = words.find('\n');; end = words.find('\n', from)) {
            text += pc::cp437::ToUtf8(std::string_view(words).substr(from, end - from));
            if (end == std::string::npos) break;
            text += '\n';
            from = end + 1;
        }
        numbo_js_announce(text.c_str());
    }

    // The stored files go into the folder when the program first looks for
    // one, so that the first picture never waits for the browser's storage.
    void FolderNeeded() override {
        if (!FillFolder()) throw ProgramExit{-1};
    }

    // Fills the folder once; false (the page says why) when storage failed.
    bool FillFolder() {
        if (folderFilled_) return true;
        folderFilled_ = true;
        if (numbo_js_fill_folder(kFolder) == 0) return true;
        numbo_js_fatal("The classroom folder cannot be read from the browser's storage.");
        return false;
    }

private:
    // Other pages' changes to the folder come in whenever the program looks
    // at the keyboard; key presses come in through numbo_web_key on their
    // own, and the page's queue gives one press each time the program looks
    // at an empty buffer, as a person types: the keys a screen discards as
    // typed ahead are never the queue's.
    void Pump(Moment moment) override {
        if (moment != Moment::kLook) return;
        numbo_js_take_remote(kFolder);
        if (pc::kbd::BufferEmpty()) numbo_js_take_queued();
    }

    // The page's timer; in a look a key press ends the sleep too.
    void WaitUntil(Clock::time_point until, Moment moment) override {
        Sleep(MsUntil(until, Clock::now()), moment == Moment::kLook);
    }

    // A polling loop without waits must not freeze the page.
    void Polled() override {
        if (Clock::now() - lastYield_ >= kPollYield) Sleep(0, false);
    }

    // The program waits for a key: the page's sound is suspended while silent.
    void Idle() override {
        if (tone_ == 0) numbo_js_quiet();
    }

    // The canvas takes only the part of the picture that changed.
    bool Show(BlinkPhase phase, bool) override {
        const auto changed = picture_.Update(phase);
        if (!changed) return false;
        numbo_js_present(picture_.Rgba(), changed->x, changed->y, changed->w, changed->h);
        numbo_js_screen_changed();
        return true;
    }

    void Sleep(double ms, bool wakeOnKey) {
        numbo_js_sleep(ms, wakeOnKey ? 1 : 0);
        lastYield_ = Clock::now();
    }

    CanvasPicture picture_;
    Clock::time_point lastYield_;
    int tone_ = 0;
    bool folderFilled_ = false;
};

}  // namespace

int RunInPage(const std::function<void()>& body, FolderFill fill) {
    if ((mkdir(kFolder, 0777) != 0 && errno != EEXIST) || chdir(kFolder) != 0) {
        numbo_js_fatal("The classroom folder cannot be read from the browser's storage.");
        numbo_js_ended(-1);
        return -1;
    }
    // The canvas starts black, the screen of a PC just switched on; the
    // first picture is the program's own.
    PageBackend backend;
    if (fill == FolderFill::kBeforeStart && !backend.FillFolder()) {
        numbo_js_ended(-1);
        return -1;
    }
    pc::Attach(&backend);
    numbo_js_begin();
    const int code = pc::Run(body);
    backend.Tone(0);
    pc::Attach(nullptr);
    numbo_js_ended(code);
    return code;
}

}  // namespace pc::web

// A key press of the page, from its keydown handler or its queue: pushed into
// the keyboard buffer when `deliver` is 1; with 0 only the answer is given
// (for a press the page queues behind others), Typed meaning it has bytes to
// type. `modifiers`: Modifier bits; answers KeyAnswer bits.
extern "C" EMSCRIPTEN_KEEPALIVE int numbo_web_key(const char* key, const char* code, int modifiers, int deliver) {
    using pc::web::Holds;
    using pc::web::Modifier;
    using pc::web::KeyAnswer;
    pc::web::DomKey press{key,
                          code,
                          Holds(modifiers, Modifier::Shift),
                          Holds(modifiers, Modifier::Ctrl),
                          Holds(modifiers, Modifier::Alt),
                          Holds(modifiers, Modifier::Meta)};
    if (pc::web::IsFullscreenKey(press)) return Bit(KeyAnswer::Keep) | Bit(KeyAnswer::Fullscreen);
    const pc::web::KeyResult result = pc::web::MapDomKey(press);
    const bool pushed = deliver != 0 ? pc::kbd::PushKey(result.bytes) : !result.bytes.empty();
    return (result.take ? Bit(KeyAnswer::Keep) : 0) | (pushed ? Bit(KeyAnswer::Typed) : 0);
}

// Text from the page (a character of its queue: what an on-screen keyboard,
// a paste or an input method gave), one key press a character. Answers
// KeyAnswer::Typed when any went into the buffer.
extern "C" EMSCRIPTEN_KEEPALIVE int numbo_web_text(const char* utf8) {
    bool pushed = false;
    for (const char byte : pc::keys::TextBytes(utf8)) pushed = pc::kbd::PushKey(std::string(1, byte)) || pushed;
    return pushed ? pc::web::Bit(pc::web::KeyAnswer::Typed) : 0;
}

// The page reads the screen for a screen reader (after numbo_js_screen_changed):
// answers ScreenState bits; the words and the news are then those of
// numbo_web_screen_words and numbo_web_screen_news (UTF-8, until the next update).
extern "C" EMSCRIPTEN_KEEPALIVE int numbo_web_screen_update() {
    using pc::web::ScreenState;
    return (pc::web::screenWatch.Update() ? Bit(ScreenState::Changed) : 0) |
           (pc::web::screenWatch.Graphics() ? Bit(ScreenState::Graphics) : 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* numbo_web_screen_words() { return pc::web::screenWatch.Words().c_str(); }
extern "C" EMSCRIPTEN_KEEPALIVE const char* numbo_web_screen_news() { return pc::web::screenWatch.News().c_str(); }
