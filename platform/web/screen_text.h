// The text screen as a screen reader takes it: the words on show, and what
// newly appeared since the last look (a new screen, a pop-up window, a
// message, the highlight moved onto an entry). The page keeps the words in a
// hidden element and announces the news in a polite live region.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc::web {

// The readable form of one screen byte (UTF-8): lines, corners, blocks and
// shades of window frames and pictures are blanks; other bytes are the
// characters code page 437 shows.
const std::string& ReadableChar(std::uint8_t byte);

// A copy of what the screen shows: the graphics screen, or the text
// screen's cells and its cursor.
struct ScreenImage {
    bool graphics = false;
    int columns = 0;
    std::vector<std::uint8_t> cells;  // character, attribute; columns x 25
    int cursorCol = -1;               // from 0; -1 off the screen
    int cursorRow = -1;

    bool operator==(const ScreenImage&) const = default;
};

// The screen of the machine model now.
ScreenImage TakeScreenImage();

// The rows of a text screen, readable, blanks at their ends left out, joined
// by line feeds; "" for the graphics screen.
std::string ScreenWords(const ScreenImage& screen);

// What appeared on `now` that `before` did not show, one item a line:
//  - a new screen (from graphics, another mode, or nothing): every row with words;
//  - else, in each row, the words where characters changed (widened to whole
//    words), unless the only change is one character beside the cursor
//    (typing, which the screen reader echoes itself);
//  - a highlight that moved: the words whose cells alone took on an
//    attribute no other cell has, or the rarer of two attributes that two
//    parts exchanged; after the name of their row when they stand further
//    right in it ("Addition: 5").
// "" when nothing worth saying appeared.
std::string ScreenNews(const ScreenImage* before, const ScreenImage& now);

// Follows the screen from one picture to the next.
class ScreenWatch {
public:
    // Takes the screen now; true when it differs from the last one taken.
    bool Update();
    const std::string& Words() const { return words_; }
    const std::string& News() const { return news_; }
    bool Graphics() const { return last_.graphics; }

private:
    ScreenImage last_;
    bool taken_ = false;
    std::string words_;
    std::string news_;
};

}  // namespace pc::web
