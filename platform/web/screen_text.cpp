#include "platform/web/screen_text.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>

#include "cp437/cp437.h"
#include "platform/graphics.h"
#include "platform/text_screen.h"

namespace pc::web {

namespace {

bool IsDrawing(std::uint8_t byte) { return byte == 0 || byte == 0xFF || (byte >= 0xB0 && byte <= 0xDF); }

std::uint8_t CharAt(const ScreenImage& s, int col, int row) { return s.cells[(row * s.columns + col) * 2]; }
std::uint8_t AttrAt(const ScreenImage& s, int col, int row) { return s.cells[(row * s.columns + col) * 2 + 1]; }
bool BlankAt(const ScreenImage& s, int col, int row) {
    const std::uint8_t byte = CharAt(s, col, row);
    return byte == ' ' || IsDrawing(byte);
}

// The words of cells `from` to `to` of a row: blanks run together, none at the ends.
std::string Words(const ScreenImage& s, int row, int from, int to) {
    std::string words;
    bool gap = false;
    for (int col = from; col <= to; ++col) {
        if (BlankAt(s, col, row)) {
            gap = !words.empty();
            continue;
        }
        if (gap) words += ' ';
        gap = false;
        words += ReadableChar(CharAt(s, col, row));
    }
    return words;
}

// A part of the screen with words worth saying, in screen order.
struct Item {
    int row;
    int col;
    std::string words;
};

// Cells of one row whose attribute alone changed, all from `before` to `after`.
struct AttributeRun {
    int row;
    int from;
    int to;
    std::uint8_t before;
    std::uint8_t after;
};

// The words a row starts with, up to the first wide gap (two blanks or
// more), when they end left of column `before`: the name of a table's row.
std::string RowLabel(const ScreenImage& s, int row, int before) {
    int start = 0;
    while (start < before && BlankAt(s, start, row)) ++start;
    int end = start;
    while (end < before && !(BlankAt(s, end, row) && (end + 1 >= s.columns || BlankAt(s, end + 1, row)))) ++end;
    if (end == start || end >= before) return "";
    return Words(s, row, start, end - 1);
}

std::string AllRows(const ScreenImage& s) {
    std::string news;
    for (int row = 0; row < text::kRows; ++row) {
        const std::string words = Words(s, row, 0, s.columns - 1);
        if (words.empty()) continue;
        if (!news.empty()) news += '\n';
        news += words;
    }
    return news;
}

}  // namespace

const std::string& ReadableChar(std::uint8_t byte) {
    // Made once: the screen is read a character at a time.
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> made;
        for (int b = 0; b < 256; ++b) {
            made[b] = IsDrawing(static_cast<std::uint8_t>(b)) ? " "
                                                              : cp437::ToUtf8(std::string(1, static_cast<char>(b)));
        }
        return made;
    }();
    return table[byte];
}

ScreenImage TakeScreenImage() {
    ScreenImage image;
    if (gfx::Active()) {
        image.graphics = true;
        return image;
    }
    image.columns = text::Columns();
    const std::uint8_t* memory = text::Memory();
    image.cells.assign(memory, memory + image.columns * text::kRows * 2);
    const text::WindowCorners window = text::GetWindow();
    image.cursorCol = window.left + text::WhereX() - 1;
    image.cursorRow = window.top + text::WhereY() - 1;
    return image;
}

std::string ScreenWords(const ScreenImage& screen) {
    if (screen.graphics) return "";
    std::string words;
    for (int row = 0; row < text::kRows; ++row) {
        std::string line;
        for (int col = 0; col < screen.columns; ++col) line += ReadableChar(CharAt(screen, col, row));
        line.erase(line.find_last_not_of(' ') + 1);
        if (row > 0) words += '\n';
        words += line;
    }
    return words;
}

std::string ScreenNews(const ScreenImage* before, const ScreenImage& now) {
    if (now.graphics) return "";
    if (before == nullptr || before->graphics || before->columns != now.columns ||
        before->cells.size() != now.cells.size()) {
        return AllRows(now);
    }
    std::vector<Item> items;
    std::vector<AttributeRun> runs;
    int rowsWithText = 0;
    Item typed{-1, -1, ""};
    bool typedAlone = false;
    for (int row = 0; row < text::kRows; ++row) {
        int first = -1;
        int last = -1;
        for (int col = 0; col < now.columns; ++col) {
            const bool charChanged = CharAt(now, col, row) != CharAt(*before, col, row);
            if (charChanged) {
                if (first < 0) first = col;
                last = col;
                continue;
            }
            const std::uint8_t was = AttrAt(*before, col, row);
            const std::uint8_t is = AttrAt(now, col, row);
            if (was == is) continue;
            if (!runs.empty() && runs.back().row == row && runs.back().to == col - 1 && runs.back().before == was &&
                runs.back().after == is) {
                runs.back().to = col;
            } else {
                runs.push_back({row, col, col, was, is});
            }
        }
        if (first < 0) continue;
        ++rowsWithText;
        // One character beside the cursor: typing.
        typedAlone = first == last && row == now.cursorRow && std::abs(first - now.cursorCol) <= 1;
        // A change inside a word gives the whole word.
        if (!BlankAt(now, first, row)) {
            while (first > 0 && !BlankAt(now, first - 1, row)) --first;
        }
        if (!BlankAt(now, last, row)) {
            while (last < now.columns - 1 && !BlankAt(now, last + 1, row)) ++last;
        }
        Item item{row, first, Words(now, row, first, last)};
        if (item.words.empty()) continue;
        typed = item;
        items.push_back(std::move(item));
    }
    if (rowsWithText == 1 && typedAlone) {
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&](const Item& i) { return i.row == typed.row && i.col == typed.col; }),
                    items.end());
    }
    // A highlight moved here: these cells took on an attribute that no other
    // cell of the screen has, or one that another part gave up in exchange
    // and that is the rarer of the two. (The host may show the screen
    // between the old highlight going and the new one coming.)
    std::array<int, 256> cellsOf{};
    for (std::size_t i = 1; i < now.cells.size(); i += 2) ++cellsOf[now.cells[i]];
    for (const AttributeRun& run : runs) {
        const bool alone = cellsOf[run.after] == run.to - run.from + 1;
        const bool moved = alone || std::any_of(runs.begin(), runs.end(), [&](const AttributeRun& other) {
                               return &other != &run && other.before == run.after && other.after == run.before &&
                                      cellsOf[run.after] < cellsOf[other.after];
                           });
        if (!moved) continue;
        std::string words = Words(now, run.row, run.from, run.to);
        if (words.empty()) continue;
        // A value in a table: with its row's name ("Addition: 5").
        const std::string label = RowLabel(now, run.row, run.from);
        if (!label.empty()) words = label + ": " + words;
        items.push_back({run.row, run.from, std::move(words)});
    }
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return std::tie(a.row, a.col) < std::tie(b.row, b.col); });
    std::string news;
    for (const Item& item : items) {
        if (!news.empty()) news += '\n';
        news += item.words;
    }
    return news;
}

bool ScreenWatch::Update() {
    ScreenImage now = TakeScreenImage();
    if (taken_ && now == last_) return false;
    std::string words = ScreenWords(now);
    news_ = ScreenNews(taken_ ? &last_ : nullptr, now);
    const bool changed = !news_.empty() || words != words_ || !taken_;
    words_ = std::move(words);
    last_ = std::move(now);
    taken_ = true;
    return changed;
}

}  // namespace pc::web
