// A virtual PC for toolkit tests: a headless backend with a key script that
// also records the screen each time the program waits for a key, so a test
// can look at a window while it is open.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"
#include "toolkit/screen.h"
#include "toolkit/window_stack.h"

namespace toolkit_test {

// Every cell of the screen, the text window, cursor and attribute.
struct Screen {
    std::vector<std::uint8_t> cells;  // Columns() x 25 cells, character then attribute
    int columns = 80;
    pc::text::WindowCorners window{};
    int cursorX = 0, cursorY = 0;  // within the window
    std::uint8_t attr = 0;

    std::uint8_t Char(int col, int row) const { return cells[static_cast<std::size_t>(((row - 1) * columns + col - 1) * 2)]; }
    std::uint8_t Attr(int col, int row) const { return cells[static_cast<std::size_t>(((row - 1) * columns + col - 1) * 2 + 1)]; }
    // `count` characters from screen column `col`, row `row` (from 1).
    std::string Text(int col, int row, int count) const {
        std::string s;
        for (int i = 0; i < count; ++i) s.push_back(static_cast<char>(Char(col + i, row)));
        return s;
    }
    // The screen cursor position (from 1).
    int CursorColumn() const { return window.left + cursorX; }
    int CursorRow() const { return window.top + cursorY; }
};

inline Screen Capture() {
    Screen s;
    s.columns = pc::text::Columns();
    const std::uint8_t* memory = pc::text::Memory();
    s.cells.assign(memory, memory + s.columns * pc::text::kRows * 2);
    s.window = pc::text::GetWindow();
    s.cursorX = pc::text::WhereX();
    s.cursorY = pc::text::WhereY();
    s.attr = pc::text::Attr();
    return s;
}

inline bool SameWindow(const pc::text::WindowCorners& a, const pc::text::WindowCorners& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Records the screen whenever the program waits for a key with none there.
class RecordingBackend : public pc::headless::HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    void OnLook(bool blocking) override {
        if (blocking && pc::kbd::BufferEmpty()) waits.push_back(Capture());
        HeadlessBackend::OnLook(blocking);
    }
    std::vector<Screen> waits;
};

// Power-on state with a fresh toolkit; the key script is given in the
// runner's notation ("key Enter\ntype ANNA\n").
struct Machine {
    std::unique_ptr<RecordingBackend> backend;

    explicit Machine(std::string_view script = "") {
        backend = std::make_unique<RecordingBackend>(pc::headless::ParseKeyScript(script, "test"),
                                                     pc::headless::Options{});
        pc::Attach(backend.get());
        toolkit::ResetWindowStack();
        toolkit::ResetColourScheme();
        toolkit::helpFileName = "numbo.hlp";
    }
    ~Machine() {
        toolkit::ResetWindowStack();
        pc::Attach(nullptr);
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const std::vector<Screen>& Waits() const { return backend->waits; }
};

// Fills the whole screen with varied characters and attributes, so that any
// cell not put back shows.
inline void FillScreen() {
    std::uint8_t* memory = pc::text::Memory();
    const int cells = pc::text::Columns() * pc::text::kRows;
    for (int i = 0; i < cells; ++i) {
        memory[i * 2] = static_cast<std::uint8_t>('A' + i % 26);
        memory[i * 2 + 1] = static_cast<std::uint8_t>((i * 7) % 256);
    }
}

// A scratch folder as the current directory for the life of the object.
class TempDir {
public:
    TempDir() : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "numbo-toolkit-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        std::filesystem::current_path(dir_);
    }
    ~TempDir() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes the lines, each ending in CR LF.
    void WriteLines(const std::string& name, const std::vector<std::string>& lines) const {
        std::ofstream file(dir_ / name, std::ios::binary);
        for (const std::string& line : lines) file << line << "\r\n";
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

}  // namespace toolkit_test
