// A virtual PC for the tests of the machine, the toolkit and the programs'
// screens: a headless backend with a key script (the runner's notation,
// "key Enter\ntype ANNA\n"), attached at power-on state for the life of the
// object, that also records the text screen each time the program waits
// for a key with none there, so that a test can look at a window while it
// is open. Header-only: a test program links the headless backend itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"

namespace testsupport {

// Every cell of the text screen, the text window, cursor and attribute.
struct Screen {
    std::vector<std::uint8_t> cells;  // Columns() x 25 cells, character then attribute
    int columns = 80;
    pc::text::WindowCorners window{};
    int cursorX = 0, cursorY = 0;  // within the window
    std::uint8_t attr = 0;

    std::uint8_t Char(int col, int row) const {
        return cells[static_cast<std::size_t>(((row - 1) * columns + col - 1) * 2)];
    }
    std::uint8_t Attr(int col, int row) const {
        return cells[static_cast<std::size_t>(((row - 1) * columns + col - 1) * 2 + 1)];
    }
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

// The machine at power-on state with its backend attached, detached again
// when the object goes.
struct Machine {
    std::unique_ptr<RecordingBackend> backend;

    explicit Machine(std::string_view script = "", pc::headless::Options options = {})
        : backend(std::make_unique<RecordingBackend>(pc::headless::ParseKeyScript(script, "test.keys"),
                                                     std::move(options))) {
        pc::Attach(backend.get());
    }
    ~Machine() { pc::Attach(nullptr); }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const std::vector<Screen>& Waits() const { return backend->waits; }
};

// The same as a test fixture: a machine with an empty key script for every
// test, which Boot replaces with one of the test's own.
class MachineTest : public ::testing::Test {
protected:
    void Boot(const std::string& script = "", pc::headless::Options options = {}) {
        machine_.reset();
        machine_ = std::make_unique<Machine>(script, std::move(options));
    }
    void SetUp() override { Boot(); }
    void TearDown() override { machine_.reset(); }
    pc::headless::HeadlessBackend& backend() { return *machine_->backend; }

private:
    std::unique_ptr<Machine> machine_;
};

}  // namespace testsupport
