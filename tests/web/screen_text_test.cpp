/*
 * Checks how a PC screen becomes words for a screen reader: single characters, a whole screen, and
 * the news between two screens. The small builders make screen images in memory, and the tests for
 * words and news compare the results with exact strings. The last test instead draws through the
 * text and graphics calls and lets a ScreenWatch follow along. There the order matters, since
 * Update takes in the current screen and News and Words then speak of that state.
 */
#include "platform/web/screen_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/text_screen.h"

namespace {

using pc::web::ScreenImage;
using pc::web::ScreenNews;

constexpr std::uint8_t kPlain = 0x07;
constexpr std::uint8_t kBar = 0x70;  // a highlight bar

// A text screen built cell by cell: blanks in attribute 07, the cursor off the screen.
struct Screen {
    ScreenImage image;

    explicit Screen(int columns = 80) {
        image.columns = columns;
        for (int i = 0; i < columns * pc::text::kRows; ++i) {
            image.cells.push_back(' ');
            image.cells.push_back(kPlain);
        }
    }
    // Writes one cell per byte and overwrites both character and attribute. Cell (col, row) starts
    // at byte (row * columns + col) * 2, so on 80 columns (24, 1) is byte 208. Nothing wraps or
    // clips: the caller keeps the text inside its row, or it runs on into the next one.
    Screen& Put(int col, int row, std::string_view bytes, std::uint8_t attr = kPlain) {
        for (const char byte : bytes) {
            image.cells[(row * image.columns + col) * 2] = static_cast<std::uint8_t>(byte);
            image.cells[(row * image.columns + col) * 2 + 1] = attr;
            ++col;
        }
        return *this;
    }
    Screen& Cursor(int col, int row) {
        image.cursorCol = col;
        image.cursorRow = row;
        return *this;
    }
};

// The drill's sign-on screen in short: a title, a question, the name field, the key line.
Screen SignOn() {
    return Screen()
        .Put(24, 1, "Numbotron v 3.5")
        .Put(23, 3, "\xC9\xCD\xCD\xBB   \xBA  \xBA")  // part of the big letters: frame pieces
        .Put(32, 13, "What is Your Name?")
        .Put(5, 24, "F1-Help      Enter-Continue      Esc-Quit", 0x71)
        .Cursor(30, 16);
}

// SignOn with a framed window over its lower half, as the not-found warning opens.
Screen Warning(std::string_view name) {
    // Starting from SignOn leaves the rows above and below the window equal in both images, and
    // the cursor at (30, 16), so a comparison with SignOn finds only the window.
    Screen s = SignOn();
    s.Put(19, 15, "\xDB\xDF\xDF\xDF WARNING \xDF\xDF\xDF\xDB", 0x4F)
        .Put(19, 16, "\xDB      Profile for        \xDB", 0x4E)
        .Put(19, 17, "\xDB", 0x4E)
        .Put(38, 17, name, 0x4E)
        .Put(19, 18, "\xDB Will Use Default -- Press Any Key \xDB", 0x4E)
        .Put(19, 19, "\xDB\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDB", 0x4E);
    return s;
}

// A list with the highlight bar on entry `at` (0..2).
Screen List(int at) {
    Screen s;
    const char* names[] = {"ANNA", "BEN", "PIA"};
    // The blanks after the name carry the attribute too, so the bar is wider than the word. Moving
    // it changes attributes only; the characters in all three rows stay the same.
    for (int i = 0; i < 3; ++i) s.Put(10, 5 + i, std::string(names[i]) + "               ", i == at ? kBar : kPlain);
    s.Put(0, 24, "A-Add  E-Edit  D-Delete");
    return s;
}

TEST(ScreenText, ReadableCharacters) {
    const struct {
        std::uint8_t byte;
        const char* readable;
    } cases[] = {
        {'A', "A"},         {'7', "7"},  {'-', "-"},  {0x82, "\xC3\xA9"},  // é
        {0x99, "\xC3\x96"},                                                // Ö
        {0x00, " "},        {0xC9, " "}, {0xCD, " "},                      // frame corner and line
        {0xB3, " "},        {0xDB, " "}, {0xDF, " "},                      // line, full and half blocks
        {0xB1, " "},        {0xFF, " "},                                   // shade, hard blank
    };
    // The byte is printed as a number on failure, because frame pieces and blanks would be
    // unreadable in the message.
    for (const auto& c : cases) EXPECT_EQ(pc::web::ReadableChar(c.byte), c.readable) << int(c.byte);
}

TEST(ScreenText, WordsAreTheRowsWithoutFramesOrTrailingBlanks) {
    const std::string words = pc::web::ScreenWords(Warning("ZOE").image);
    std::string rows[pc::text::kRows];
    std::size_t at = 0;
    // Cuts the text at its line breaks, one piece per screen row. The last piece has no break
    // after it and takes the rest, which leaves `at` at the end of the string. There substr still
    // gives an empty row instead of throwing, so too few rows show up as a failed comparison.
    for (std::string& row : rows) {
        const std::size_t end = words.find('\n', at);
        row = words.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? words.size() : end + 1;
    }
    // Text left over here would mean more lines than the screen has rows.
    EXPECT_EQ(at, words.size());
    EXPECT_EQ(rows[0], "");
    EXPECT_EQ(rows[1], "                        Numbotron v 3.5");
    EXPECT_EQ(rows[3], "");  // the big letters are frame pieces
    // Blocks turn into blanks instead of vanishing, so words keep their columns: the window starts
    // at column 19, four blocks and a blank follow, and WARNING stands at 24. The blocks to its
    // right become trailing blanks and are cut.
    EXPECT_EQ(rows[15], "                        WARNING");
    EXPECT_EQ(rows[17], "                                      ZOE");
    EXPECT_EQ(rows[24], "     F1-Help      Enter-Continue      Esc-Quit");

    ScreenImage graphics;
    graphics.graphics = true;
    // A graphics screen gives an empty string, not 25 empty rows.
    EXPECT_EQ(pc::web::ScreenWords(graphics), "");
}

TEST(ScreenText, NewsIsWhatAppeared) {
    ScreenImage graphics;
    graphics.graphics = true;
    // News is shorter than ScreenWords: empty rows are left out, indents are dropped and a run of
    // blanks shrinks to one, as between the parts of the key line.
    const std::string signOnNews = "Numbotron v 3.5\nWhat is Your Name?\nF1-Help Enter-Continue Esc-Quit";
    // Pairs that look alike must end differently. Typing O at column 32 with the cursor then at 33
    // is one changed cell and gives no news, while 1 becoming 2 at column 47, far from the cursor,
    // gives "2". From List(0) to List(1) no character changes, only rows 5 and 6 swap attributes,
    // and the news is the row that gained the bar. In the table row the bar goes from column 16 to
    // 20, and the value is read with the row's name before it.
    const struct {
        const char* what;
        // Empty stands for no earlier screen, and the loop below passes it on as a null pointer.
        std::optional<ScreenImage> before;
        ScreenImage now;
        std::string news;
    } cases[] = {
        {"the first screen: every row with words", std::nullopt, SignOn().image, signOnNews},
        {"back from the graphics screen", graphics, SignOn().image, signOnNews},
        {"another text mode", Screen(40).Put(0, 0, "Numbotron v 3.5").image, SignOn().image, signOnNews},
        {"the graphics screen says nothing", SignOn().image, graphics, ""},
        {"nothing changed", SignOn().image, SignOn().image, ""},
        {"a window opens: its words, without its frame, top to bottom", SignOn().image, Warning("ZOE").image,
         "WARNING\nProfile for\nZOE\nWill Use Default -- Press Any Key"},
        {"the window closes: nothing new", Warning("ZOE").image, SignOn().image, ""},
        {"one letter typed beside the cursor: the screen reader echoes it itself", SignOn().Put(31, 16, "Z").image,
         SignOn().Put(31, 16, "ZO").Cursor(33, 16).image, ""},
        {"a letter erased at the cursor", SignOn().Put(31, 16, "ZO").image,
         SignOn().Put(31, 16, "Z ").Cursor(32, 16).image, ""},
        {"a word that arrived at once", SignOn().image, SignOn().Put(31, 16, "PIA").Cursor(34, 16).image, "PIA"},
        {"one letter away from the cursor: a whole word", SignOn().Put(40, 20, "TRIES: 1").image,
         SignOn().Put(40, 20, "TRIES: 2").image, "2"},
        {"a changed letter inside a word gives the word", SignOn().Put(40, 20, "ZOE").image,
         SignOn().Put(40, 20, "ZOA").image, "ZOA"},
        {"the key line changes along with a message", SignOn().image,
         SignOn().Put(5, 24, "F1-Help      Type a Number (1-9)         ", 0x71).Put(20, 10, "Saved.").image,
         "Saved.\nType a Number (1-9)"},
        {"the highlight moves down", List(0).image, List(1).image, "BEN"},
        {"the highlight moves up", List(2).image, List(1).image, "BEN"},
        {"the highlight moves two entries", List(0).image, List(2).image, "PIA"},
        {"the highlight arrives after the old one went", List(0).Put(10, 5, "ANNA               ", kPlain).image,
         List(1).image, "BEN"},
        {"the old highlight goes: nothing to say", List(0).image,
         List(0).Put(10, 5, "ANNA               ", kPlain).image, ""},
        {"the highlight moves along a table's row: the value after the row's name",
         Screen().Put(2, 6, "Addition      ").Put(16, 6, "0", kBar).Put(20, 6, "9").image,
         Screen().Put(2, 6, "Addition      ").Put(16, 6, "0").Put(20, 6, "9", kBar).image, "Addition: 9"},
        {"a list opens over a word: its own words only", Screen().Put(2, 3, "Function Range").image,
         Screen().Put(2, 3, "Functi\xB3 3 \xB3nge").image, "3"},
        {"a part takes on a colour others have, and no highlight left it", List(0).image,
         List(0).Put(0, 24, "A-Add  E-Edit  D-Delete", kBar).image, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenNews(c.before ? &*c.before : nullptr, c.now), c.news) << c.what;
    }
}

TEST(ScreenText, TheWatchFollowsTheMachinesScreen) {
    pc::Attach(nullptr);
    pc::web::ScreenWatch watch;
    // Positions here count from 1, so (5, 3) comes out as two line breaks and four blanks before
    // the words: with the 11 letters and blanks of the greeting, the 17 characters compared below.
    pc::text::GotoXY(5, 3);
    pc::text::Write("Hello there");
    ASSERT_TRUE(watch.Update());
    EXPECT_FALSE(watch.Graphics());
    EXPECT_EQ(watch.News(), "Hello there");
    EXPECT_EQ(watch.Words().substr(0, 17), "\n\n    Hello there");

    EXPECT_FALSE(watch.Update()) << "nothing changed";

    pc::text::GotoXY(40, 10);
    pc::text::Write("Not Found");
    ASSERT_TRUE(watch.Update());
    // The greeting is still on the screen but was part of the last Update, so only the new words
    // are news.
    EXPECT_EQ(watch.News(), "Not Found");

    pc::gfx::RegisterDriver();
    pc::gfx::Init();
    ASSERT_TRUE(watch.Update());
    EXPECT_TRUE(watch.Graphics());
    EXPECT_EQ(watch.Words(), "");
    EXPECT_EQ(watch.News(), "");

    pc::gfx::Close();
    // Written before the next Update, so the watch goes from the graphics screen straight to a
    // text screen that already holds words.
    pc::text::Write("Well Done");
    ASSERT_TRUE(watch.Update());
    EXPECT_FALSE(watch.Graphics());
    EXPECT_EQ(watch.News(), "Well Done") << "a text screen after the graphics screen is new as a whole";
    pc::Attach(nullptr);
}

}  // namespace
