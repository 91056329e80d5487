// The one-line text editor used for names.
//
// The field is one row of width + 1 columns at a screen position; the extra
// column holds the cursor behind a text that fills the width. The working text
// may grow past the width (up to 255 characters) and Enter returns it whole.
//
// Display: while the working text fits the width, the field shows it
// left-justified and filled with blanks, the cursor on the character it
// stands before. Once the text is longer than the width, the field shows its
// last `width` characters, so typing at the end stays visible with the cursor
// in the extra column; when the cursor stands left of that part (after Home
// or Left), the field shows `width` characters starting at the cursor. The
// extra column is never written, so the field never wraps or scrolls.
#include <algorithm>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen_reader.h"
#include "platform/text_screen.h"
#include "toolkit/help_viewer.h"
#include "toolkit/screen.h"
#include "toolkit/spoken.h"

namespace toolkit {
namespace {

constexpr std::size_t kMaxText = 255;

struct Field {
    int width;
    std::uint8_t attribute;
};

// Index of the first character shown in the field.
std::size_t ViewStart(const std::string& text, std::size_t cursor, int width) {
    const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
    if (text.size() <= w) return 0;
    return std::min(cursor, text.size() - w);
}

// Redraws the field's first `width` columns. While the text fits, this gives
// the same cells as writing only the changed tail and one blank behind it.
void ShowField(const Field& field, const std::string& text, std::size_t cursor) {
    if (field.width <= 0) return;
    const std::size_t w = static_cast<std::size_t>(field.width);
    std::string shown = text.substr(ViewStart(text, cursor, field.width), w);
    shown.append(w - shown.size(), ' ');
    WriteAt(shown, 1, 1, field.attribute);
}

void PlaceCursor(const Field& field, const std::string& text, std::size_t cursor) {
    const std::size_t column = cursor - ViewStart(text, cursor, field.width) + 1;
    pc::text::GotoXY(static_cast<int>(column), 1);
}

}  // namespace

void EditLine(std::string& text, int x, int y, int width, std::int16_t helpEntry, AttributeWord attribute,
              std::uint8_t& lastKey) {
    ScreenState saved;
    SaveScreenState(saved);
    pc::text::SetWindow(x, y, x + width, y);
    const Field field{width, static_cast<std::uint8_t>(attribute & 0xFF)};
    pc::text::SetAttr(field.attribute);
    pc::text::ClrScr();

    std::string working = text.substr(0, kMaxText);
    std::size_t p = 0;
    bool insertMode = false;
    bool done = false;
    ShowField(field, working, p);

    while (!done) {
        PlaceCursor(field, working, p);
        pc::kbd::DiscardKeys();
        const std::uint8_t key = pc::kbd::ReadKey();
        bool changed = false;
        if (key == pc::kbd::kEnter) {
            text = working;
            lastKey = key;
            done = true;
        } else if (key == pc::kbd::kEsc) {
            lastKey = key;
            done = true;
        } else if (key == pc::kbd::kBackspace) {
            if (p > 0) {
                working.erase(p - 1, 1);
                --p;
                changed = true;
            }
        } else if (key >= 32 && key <= 125) {
            // A full text takes no more characters; overwriting still works.
            const bool fits = working.size() < kMaxText;
            if (insertMode) {
                if (fits) {
                    working.insert(p, 1, static_cast<char>(key));
                    ++p;
                    changed = true;
                }
            } else if (p < working.size()) {
                working[p] = static_cast<char>(key);
                ++p;
                changed = true;
            } else if (fits) {
                working.push_back(static_cast<char>(key));
                ++p;
                changed = true;
            }
        } else if (key == 0) {
            switch (pc::kbd::ReadKey()) {
                case pc::kbd::kHome: p = 0; break;
                case pc::kbd::kLeft:
                    if (p > 0) --p;
                    break;
                case pc::kbd::kRight:
                    if (p < working.size()) ++p;
                    break;
                case pc::kbd::kEnd: p = working.size(); break;
                case pc::kbd::kIns: insertMode = !insertMode; break;
                case pc::kbd::kDel:
                    if (p < working.size()) {
                        working.erase(p, 1);
                        changed = true;
                    }
                    break;
                case pc::kbd::kF1:
                    if (helpEntry > 0) {
                        ShowHelp(helpFileName, helpEntry, SchemeAttr(kHelpTextElement),
                                 SchemeAttr(kHelpFrameElement));
                        // Back at the line: what it asks for, and what is typed so far.
                        if (!LinePrompt().empty()) {
                            pc::Announce(working.empty() ? LinePrompt() : LinePrompt() + ", " + working);
                        }
                    }
                    break;
                default: break;
            }
        }
        // Cursor moves can shift the view of a long text too.
        if (changed || working.size() > static_cast<std::size_t>(std::max(width, 0))) {
            ShowField(field, working, p);
        }
    }

    RestoreScreenState(saved);
    pc::kbd::DiscardKeys();
}

}  // namespace toolkit
