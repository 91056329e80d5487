// A headless PC with the graphics screen open and the drill colours set, and
// pixel checks for text in the 8 x 8 font.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drill/problem_set.h"
#include "drill/program_state.h"
#include "drill/tunes.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "profile/drill_colours.h"
#include "tests/support/machine.h"
#include "toolkit/screen.h"

namespace enginetest {

// Colours of the default drill scheme.
constexpr int kRed = 4;         // element 0 background
constexpr int kGreen = 2;       // element 6 foreground, element 3 and 5 background
constexpr int kBrown = 6;       // element 4 and 5 foreground
constexpr int kBlack = 0;       // element 4 and 6 background
constexpr int kLightCyan = 11;  // element 8 foreground
constexpr int kMagenta = 5;     // element 8 background
constexpr int kLightRed = 12;   // element 3 foreground
constexpr int kBlue = 1;        // element 12 foreground
constexpr int kLightGrey = 7;   // element 12 background

// The shared machine with the drill's engine, tunes and colours fresh.
struct Machine : testsupport::Machine {
    explicit Machine(std::string_view script = "") : testsupport::Machine(script) {
        drill::InitTunes();
        drill::ResetDrillEngine();
        toolkit::SetColourScheme(profile::kDrillElementNames, profile::kDrillDefaultColours);
    }

    // The graphics screen as the drill starts it: all element 0 background.
    void OpenGraphics() {
        pc::gfx::RegisterDriver();
        pc::gfx::Init();
        pc::gfx::SetFillColor(kRed);
        pc::gfx::Bar(0, 0, 639, 479);
    }
};

// One problem written straight into the problem set.
inline void SetProblem(int i, int first, char sign, int second, int answer) {
    drill::problemSet.firstOperand[i] = static_cast<std::int16_t>(first);
    drill::problemSet.sign[i] = sign;
    drill::problemSet.secondOperand[i] = static_cast<std::int16_t>(second);
    drill::problemSet.answer[i] = static_cast<std::int16_t>(answer);
}

// Every pixel of every non-blank character of `text` (top-left corner (x,y),
// absolute screen coordinates, at `scale`) that the glyph sets is `colour`; in
// strict mode every pixel it leaves unset is some other colour, so a wrong
// glyph or a shifted one fails.
inline ::testing::AssertionResult TextAt(int x, int y, std::string_view text, int colour, int scale = 1,
                                         bool strict = true) {
    const int cell = 8 * scale;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        const auto& glyph = pc::fonts::kVga8x8[static_cast<std::uint8_t>(text[i])];
        const int left = x + static_cast<int>(i) * cell;
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                const bool set = glyph[row] & (0x80 >> col);
                if (!set && !strict) continue;
                // One pixel per scaled glyph pixel: its middle.
                const int px = left + col * scale + scale / 2;
                const int py = y + row * scale + scale / 2;
                const int got = pc::gfx::PixelAt(px, py);
                if (set ? got != colour : got == colour) {
                    return ::testing::AssertionFailure()
                           << "'" << text[i] << "' of \"" << text << "\" at (" << x << "," << y << "): pixel (" << px
                           << "," << py << ") is " << got << (set ? ", expected " : ", expected anything but ")
                           << colour;
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// True when no pixel of the box (corners inclusive) has `colour`.
inline bool NoPixelOf(int x1, int y1, int x2, int y2, int colour) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (pc::gfx::PixelAt(x, y) == colour) return false;
    return true;
}

// True when every pixel of the box has `colour`.
inline bool AllPixelsOf(int x1, int y1, int x2, int y2, int colour) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (pc::gfx::PixelAt(x, y) != colour) return false;
    return true;
}

// The speaker log as (time, hz) pairs; hz 0 for "off".
struct SoundEvent {
    long long time;
    int hz;
    bool operator==(const SoundEvent&) const = default;
};

inline std::vector<SoundEvent> SoundEvents(const pc::headless::HeadlessBackend& backend) {
    std::vector<SoundEvent> events;
    for (const std::string& line : backend.SoundLog()) {
        std::istringstream in(line);
        SoundEvent e{0, 0};
        std::string word;
        in >> e.time >> word;
        if (word == "tone") in >> e.hz;
        events.push_back(e);
    }
    return events;
}

// Only the tones started, in order.
inline std::vector<int> Tones(const pc::headless::HeadlessBackend& backend) {
    std::vector<int> tones;
    for (const auto& e : SoundEvents(backend))
        if (e.hz > 0) tones.push_back(e.hz);
    return tones;
}

inline std::ostream& operator<<(std::ostream& out, const SoundEvent& e) {
    return out << e.time << (e.hz > 0 ? " tone " + std::to_string(e.hz) : std::string(" off"));
}

}  // namespace enginetest
