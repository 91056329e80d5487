/*
 * Registers the graphics driver, opens graphics and paints the whole screen in one colour. Either
 * of the first two steps can fail; the reason is then written as text and the program halts with
 * an exit code that tells the two cases apart.
 */
#include "drill/start_graphics.h"

#include <string>

#include "drill/program_state.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/text_screen.h"
#include "profile/drill_colours.h"

namespace drill {

namespace {

constexpr int kExitNoDriver = 10;
constexpr int kExitNoGraphics = 1;

void WriteLine(const std::string& text) {
    pc::text::Write(text);
    pc::text::WriteLn();
}

// Waits until a line of keyboard input has been ended with Enter.
void ReadLineFromKeyboard() {
    while (pc::kbd::ReadKey() != pc::kbd::kEnter) {
    }
}

}  // namespace

void StartGraphics() {
    if (pc::gfx::RegisterDriver() < 0) {
        WriteLine("Error Registering Driver " + pc::gfx::ErrorMessage(pc::gfx::Result()));
        // Holds the message on screen until Enter; other keys are read and ignored.
        ReadLineFromKeyboard();
        pc::Halt(kExitNoDriver);
    }
    pc::gfx::Init();
    // Kept in a variable because it is both tested and printed.
    const int result = pc::gfx::Result();
    if (result != pc::gfx::grOk) {
        pc::text::ClrScr();
        WriteLine("ERROR  **  ERROR  **  ERROR");
        WriteLine("");
        WriteLine("   Unable to initialize graphics environment");
        WriteLine("            GraphResult = " + std::to_string(result));
        pc::Halt(kExitNoGraphics);
    }
    pc::gfx::SetBkColor(0);
    // The visible backdrop comes from this filled bar, not from the background colour 0 set above.
    pc::gfx::SetFillColor(Background(profile::kScreenBackground));
    pc::gfx::Bar(0, 0, 640, 480);
}

}  // namespace drill
