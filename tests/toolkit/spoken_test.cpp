// What a screen reader hears of the toolkit's screens: colours by name in
// the colour editor, and a line's prompt again when help over it closes.
#include "toolkit/spoken.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine.h"
#include "toolkit/colour_editor.h"
#include "toolkit/text_format.h"

namespace {

using toolkit_test::Machine;
using Words = std::vector<std::string>;

// The cases pin the bit layout: the low four bits are the foreground, the next three the
// background, the top bit blinking. 0xCE splits into 1, 4 and 14, so it reads as yellow on red,
// blinking.
TEST(SpokenToolkit, ColoursByName) {
    const struct {
        toolkit::AttributeWord attribute;
        const char* words;
    } cases[] = {
        {0x1B, "light cyan on blue"},      {0x07, "light grey on black"}, {0x70, "black on light grey"},
        {0xCE, "yellow on red, blinking"}, {0x4F, "white on red"},        {0x68, "dark grey on brown"},
    };
    for (const auto& c : cases) EXPECT_EQ(toolkit::ColoursInWords(c.attribute), c.words) << int(c.attribute);
}

TEST(SpokenToolkit, TheColourEditorNamesTheElementAndEachColourPointedAt) {
    // Down to element 2, into the grid, right (background green), down
    // (foreground one more), Enter keeps it; B blinks it; Esc forgets.
    Machine machine("key Down\nkey Enter\nkey Right\nkey Down\nkey Enter\ntype b\nkey Esc\n");
    // Every element starts as 0x1B, so a changed one stands out in the words. The names are padded
    // to 20 characters, but the expected words carry no padding.
    for (std::size_t i = 0; i < 16; ++i) {
        toolkit::currentScheme.names[i] = toolkit::PadText("Element " + std::to_string(i), 20, 'L');
        toolkit::currentScheme.attributes[i] = static_cast<toolkit::AttributeWord>(0x1B);
    }
    toolkit::EditColourScheme();
    // The list opens on index 1, spoken as 2 of 16 because positions count from 1. In the grid
    // Right turns 0x1B into 0x2B and Down makes it 0x2C; after Enter, b adds the blink bit, giving
    // 0xAC.
    EXPECT_EQ(
        machine.backend->Spoken(),
        (Words{"Change Colors: Element 1, 2 of 16: light cyan on blue\nF1-Help Esc-Quit F10-Sav/End Enter-Change",
               "Element 2, 3 of 16: light cyan on blue",
               "Select Colors for Element 2: light cyan on blue\nF1-Help Esc-Quit Enter-Keep Color",
               "light cyan on green", "light red on green", "Element 2, 3 of 16: light red on green",
               "Element 2, 3 of 16: light red on green, blinking"}));
}

TEST(SpokenToolkit, ALinesPromptIsSaidAgainWhenHelpOverItCloses) {
    toolkit_test::TempDir dir;
    // The help file is found by its bare name, so dir has to stay alive while the machines below
    // run.
    dir.WriteLines("numbo.hlp", {".100,40,3", "Type your name."});
    const struct {
        const char* what;
        const char* prompt;
        const char* script;
        Words spoken;
    } cases[] = {
        {"nothing typed yet", "What is Your Name?", "key F1\nkey Esc\ntype B\nkey Enter", {"What is Your Name?"}},
        {"with what is typed",
         "What is Your Name?",
         "type PIA\nkey F1\nkey Esc\nkey Enter",
         {"What is Your Name?, PIA"}},
        {"a line with no prompt", "", "key F1\nkey Esc\nkey Enter", {}},
    };
    // A fresh machine for each case keeps the words of one case out of the next.
    for (const auto& c : cases) {
        Machine machine(c.script);
        toolkit::SetLinePrompt(c.prompt);
        std::string text;
        std::uint8_t lastKey = 0;
        toolkit::EditLine(text, 31, 17, 20, 100, 0x1F, lastKey);
        // The prompt is set apart from the EditLine call, so it is emptied here before later cases
        // and tests.
        toolkit::SetLinePrompt("");
        EXPECT_EQ(machine.backend->Spoken(), c.spoken) << c.what;
    }
}

}  // namespace
