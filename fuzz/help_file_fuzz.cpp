// Fuzzes the help file: the fuzzed bytes are "numbo.hlp", shown as entry 101
// (the drill's spelling of the name) and entry 300 (the editor's, "Numbo.hlp")
// over a patterned screen. Every call must read a key, take its window away
// and leave screen, text window, cursor, attribute and keyboard as they were.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/text_screen.h"
#include "toolkit/help_viewer.h"
#include "toolkit/screen.h"
#include "toolkit/window_stack.h"

namespace {

struct Machine {
    std::vector<std::uint8_t> cells;
    pc::text::WindowCorners window;
    int x, y;
    std::uint8_t attr;
};

Machine Capture() {
    const std::uint8_t* memory = pc::text::Memory();
    const std::size_t size = static_cast<std::size_t>(pc::text::Columns()) * pc::text::kRows * 2;
    return {std::vector<std::uint8_t>(memory, memory + size), pc::text::GetWindow(), pc::text::WhereX(),
            pc::text::WhereY(), pc::text::Attr()};
}

bool Same(const Machine& a, const Machine& b) {
    return a.cells == b.cells && std::memcmp(&a.window, &b.window, sizeof a.window) == 0 && a.x == b.x &&
           a.y == b.y && a.attr == b.attr;
}

void Show(const char* fileName, std::int16_t entry) {
    const Machine before = Capture();
    try {
        toolkit::ShowHelp(fileName, entry, 0x1F, 0x1E);
    } catch (const pc::ProgramExit& e) {
        fuzz::Broken("ShowHelp ended the program");
    }
    if (!Same(before, Capture())) fuzz::Broken("the help window did not give the screen back");
    if (!pc::kbd::BufferEmpty()) fuzz::Broken("a key was left waiting after the help window");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::InScratchFolder scratch;
    fuzz::WriteFile("numbo.hlp", data, size);
    // One plain key for the first window, an extended key for the second.
    static const auto script = fuzz::Script("key Enter\nkey F1\n");
    pc::headless::HeadlessBackend backend(script, {});
    pc::Attach(&backend);
    toolkit::ResetWindowStack();
    toolkit::ResetColourScheme();

    std::uint8_t* memory = pc::text::Memory();
    for (int i = 0; i < 80 * pc::text::kRows; ++i) {
        memory[2 * i] = static_cast<std::uint8_t>('A' + i % 26);
        memory[2 * i + 1] = static_cast<std::uint8_t>(i % 251);
    }
    pc::text::SetWindow(3, 2, 70, 20);
    pc::text::GotoXY(5, 6);
    pc::text::SetAttr(0x4E);

    Show("numbo.hlp", 101);
    Show("Numbo.hlp", 300);
    pc::Attach(nullptr);
    return 0;
}
