// Whole programs in a window, on SDL's dummy video and audio drivers, so the
// tests run without a display or a sound card. The dummy driver can save
// every picture it is given as a BMP file, which shows what the window showed.
#include "platform/sdl/sdl_backend.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/close_request.h"
#include "platform/graphics.h"
#include "platform/host/monitor.h"
#include "platform/host/palette.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/speaker.h"
#include "platform/text_screen.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Gives each test SDL's dummy drivers and a scratch folder of its own. A test passes a program
// body to Run, pushes events from inside that body, and afterwards looks at the exit code, at
// variables the body set, or at the last saved picture.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads these when it starts video and audio, so they must be set before Run. The 1
        // replaces a value the caller's environment may already hold.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        scratch_ = std::make_unique<testsupport::CurrentScratchFolder>("window");
        dir_ = scratch_->path();
    }
    void TearDown() override {
        // The environment and the close handler belong to the whole process and would carry over
        // into the next test: one would go on saving pictures, the other would go on answering
        // close requests.
        unsetenv("SDL_VIDEO_DUMMY_SAVE_FRAMES");
        pc::SetCloseRequestHandler(nullptr);
        scratch_.reset();
    }

    static int Run(const std::function<void()>& body) { return pc::sdl::RunInWindow("Numbo Test", body); }

    // The last picture the window showed, as 0xRRGGBB pixels.
    struct Shot {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
        // Drops the top byte, so that a pixel can be compared with a palette entry. The caller
        // keeps x and y inside the picture.
        std::uint32_t At(int x, int y) const { return pixels[y * width + x] & 0xFFFFFF; }
    };
    // Returns a Shot of width 0 when no picture was saved or it can't be loaded, which is why the
    // tests check the width before they read pixels.
    Shot LastPicture() const {
        // SDL_window<id>-<8-digit frame number>.bmp
        std::string last;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("SDL_window", 0) != 0) continue;
            // Folder entries come in no fixed order, so the highest frame number is searched for.
            // Only the part from the dash on is compared, or the window id would count first. The
            // fixed 8 digits let text order stand for number order: -00000009 sorts before
            // -00000010.
            if (last.empty() || name.substr(name.find('-')) > last.substr(last.find('-'))) last = name;
        }
        Shot shot;
        if (last.empty()) return shot;
        SDL_Surface* loaded = SDL_LoadBMP((dir_ / last).c_str());
        if (loaded == nullptr) return shot;
        // One known format with 32 bits per pixel, whatever the BMP held, so a row can be read as
        // whole numbers.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        if (argb == nullptr) return shot;
        shot.width = argb->w;
        shot.height = argb->h;
        for (int y = 0; y < argb->h; ++y) {
            // The pitch is in bytes and may be larger than the visible row, so each row's start is
            // worked out in bytes and only w pixels are copied.
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                                     y * argb->pitch);
            shot.pixels.insert(shot.pixels.end(), row, row + argb->w);
        }
        SDL_FreeSurface(argb);
        return shot;
    }

    // Push events from inside a body, when SDL's event queue is running. The event has a fixed
    // array for its text, so a longer string is cut to fit.
    static void PushText(const char* utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
        SDL_PushEvent(&event);
    }
    // Sends the key press alone. For a key that also types, a test must push the text after it, as
    // a real keyboard would cause.
    static void PushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    }
    static void PushQuit() {
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    }

    std::unique_ptr<testsupport::CurrentScratchFolder> scratch_;
    fs::path dir_;
};

TEST_F(Window, ShowsTheTextScreenAsA4To3Picture) {
    setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1);
    const int code = Run([] {
        pc::text::SetAttr(0x1F);
        pc::text::ClrScr();
        std::uint8_t* memory = pc::text::Memory();
        // A full block hides the background, so the cell shows its foreground alone: 0x1C gives
        // colour 12 and 0x12 colour 2. The second cell is the last of the 4000 bytes, at 3998 and
        // 3999.
        memory[0] = 0xDB;  // full blocks: light red top left, green bottom right
        memory[1] = 0x1C;
        memory[(24 * 80 + 79) * 2] = 0xDB;
        memory[(24 * 80 + 79) * 2 + 1] = 0x12;
        pc::text::GotoXY(40, 12);
        pc::text::Write("NUMBO");
        // Leaves time for the finished screen to be shown before the program ends.
        pc::Delay(60);
    });
    EXPECT_EQ(code, 0);
    const Shot shot = LastPicture();
    ASSERT_GT(shot.width, 0) << "no picture was shown";
    EXPECT_EQ(shot.width * 3, shot.height * 4) << "the first window is 4:3";
    const pc::monitor::Rect fit = pc::monitor::FitPicture(shot.width, shot.height);
    // The middle of text cell (col, row) in the window.
    auto cell = [&](int col, int row) {
        // Scales from the 640 by 400 text picture to the window. If the picture filled 960 by 720,
        // cell (79, 24) with its middle at (636, 392) would be read at (954, 705).
        return shot.At(fit.x + (col * 8 + 4) * fit.w / 640, fit.y + (row * 16 + 8) * fit.h / 400);
    };
    EXPECT_EQ(cell(0, 0), pc::kPalette[12]);
    EXPECT_EQ(cell(79, 24), pc::kPalette[2]);
    EXPECT_EQ(cell(20, 5), pc::kPalette[1]);
    // "NUMBO" at columns 40-44 of row 12 (cells 39-43 of row 11 from 0):
    // white glyph pixels over blue.
    int white = 0;
    for (int y = fit.y + 11 * 16 * fit.h / 400; y < fit.y + 12 * 16 * fit.h / 400; ++y)
        for (int x = fit.x + 39 * 8 * fit.w / 640; x < fit.x + 44 * 8 * fit.w / 640; ++x)
            white += shot.At(x, y) == pc::kPalette[15];
    // Only a lower bound: the exact count depends on the font and on the scaling, but a blank row
    // would give 0.
    EXPECT_GT(white, 50);
}

TEST_F(Window, ShowsGraphicsWithTheBackgroundColour) {
    setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1);
    const int code = Run([] {
        // A failed ASSERT leaves only this body, not the whole test, so the checks after Run still
        // take place.
        ASSERT_GE(pc::gfx::RegisterDriver(), 0);
        pc::gfx::Init();
        pc::gfx::SetBkColor(1);
        pc::gfx::SetFillColor(14);
        pc::gfx::Bar(320, 240, 639, 479);
        pc::Delay(60);
    });
    EXPECT_EQ(code, 0);
    const Shot shot = LastPicture();
    ASSERT_GT(shot.width, 0) << "no picture was shown";
    const pc::monitor::Rect fit = pc::monitor::FitPicture(shot.width, shot.height);
    // Graphics has 480 lines where text has 400, so the scale differs from the text test. (500,
    // 400) lies inside the bar, (100, 100) outside it, where only the background colour shows.
    auto pixel = [&](int x, int y) { return shot.At(fit.x + x * fit.w / 640, fit.y + y * fit.h / 480); };
    EXPECT_EQ(pixel(100, 100), pc::kPalette[1]);
    EXPECT_EQ(pixel(500, 400), pc::kPalette[14]);
}

TEST_F(Window, KeysReachTheProgramAsPcKeyboardBytes) {
    std::vector<int> bytes;
    const int code = Run([&] {
        PushText("\xC3\xA9");  // é
        PushKey(SDLK_F1);
        PushKey(SDLK_RETURN, KMOD_LALT);  // full screen, not a key
        PushKey(SDLK_RETURN);
        PushText("\xE2\x82\xAC");  // € is not in the code page
        PushKey(SDLK_PAGEUP, KMOD_LCTRL);
        PushKey(SDLK_KP_8);  // with NumLock: the key and its digit as text
        PushText("8");
        PushKey(SDLK_KP_8);  // without: the key alone, Up
        PushKey(SDLK_KP_1);  // End
        // The pushes make exactly 11 bytes: one each for é, Enter and the digit 8, and two each
        // for F1, Ctrl+PgUp, Up and End. Alt+Enter and € add none. The KeyPressed after the loop
        // shows that nothing is left over.
        for (int i = 0; i < 11; ++i) bytes.push_back(pc::kbd::ReadKey());
        bytes.push_back(pc::kbd::KeyPressed());
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(bytes, (std::vector<int>{0x82, 0, 59, 13, 0, 132, '8', 0, 72, 0, 79, 0}));
}

TEST_F(Window, KeysBeyondAFullBufferAreDropped) {
    int waiting = -1;
    bool takesKeysAgain = false;
    const int code = Run([&] {
        // Each letter is one byte and nothing reads in between, so 32 stay and the last 8 are
        // lost.
        for (int i = 0; i < 40; ++i) PushText("a");
        waiting = 0;
        while (pc::kbd::KeyPressed()) {
            pc::kbd::ReadKey();
            ++waiting;
        }
        PushText("b");
        takesKeysAgain = pc::kbd::ReadKey() == 'b';
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(waiting, 32);
    EXPECT_TRUE(takesKeysAgain);
}

TEST_F(Window, ClosingTheWindowEndsTheProgramAtOnce) {
    bool after = false;
    const auto start = Clock::now();
    int code = Run([&] {
        pc::Sound(440);
        PushQuit();
        // Far longer than the 3 seconds allowed below, so the test passes only if closing breaks
        // off the wait.
        pc::Delay(10000);
        after = true;
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(after);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));

    code = Run([&] {
        // The same for a program waiting for a key that never comes. It also shows that a second
        // window can be run after the first was closed.
        PushQuit();
        pc::kbd::ReadKey();
        after = true;
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(after);
}

// Outside the test because the handler captures nothing.
int handlerCalls = 0;

TEST_F(Window, TheProgramsCloseHandlerMayKeepItRunning) {
    handlerCalls = 0;
    pc::SetCloseRequestHandler([] {
        ++handlerCalls;
        // False keeps the program running and true ends it. The first request is met during the
        // Delay, so reached becomes 1; the second ends the program inside ReadKey, before reached
        // can become 2.
        return handlerCalls > 1;  // go on the first time, end the second
    });
    int reached = 0;
    const int code = Run([&] {
        PushQuit();
        pc::Delay(20);
        reached = 1;
        PushQuit();
        pc::kbd::ReadKey();
        reached = 2;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(handlerCalls, 2);
    EXPECT_EQ(reached, 1);
}

TEST_F(Window, ExitCodesAndRunTimeErrorsComeBack) {
    EXPECT_EQ(Run([] { pc::Halt(7); }), 7);
    // Without a display the message goes to stderr only; nothing waits for a click.
    EXPECT_EQ(Run([] { pc::RuntimeError(pc::kFileNotFound, "opening numbo.cfg for reading"); }), 2);
}

TEST_F(Window, WaitsTakeAtLeastTheirTime) {
    Clock::duration took{};
    Run([&] {
        const auto start = Clock::now();
        // Five waits add up to 100 ms, so a small shortfall in each would add up too. There is no
        // upper limit, since a busy machine may wake late. The clock runs inside the body, because
        // the time to open the window would hide waits that are too short.
        for (int i = 0; i < 5; ++i) pc::Delay(20);
        took = Clock::now() - start;
    });
    EXPECT_GE(took, std::chrono::milliseconds(100));
}

}  // namespace
