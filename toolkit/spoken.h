// Words for a screen reader about what the toolkit's screens mean: the entry
// a highlighter is on and where it stands, a colour pair by name, the prompt
// of a line being edited. The programs hand them to the host with
// pc::Announce; the screen itself does not change.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/screen.h"

namespace toolkit {

// "light cyan on blue" (", blinking" with the blink bit): the colours of a
// text attribute.
std::string ColoursInWords(AttributeWord attribute);

// The text without blanks at its ends.
std::string Trimmed(std::string_view text);

// "ANNA, 2 of 5": an entry of a list and its place; blanks at the ends of
// the entry are left out.
std::string PlaceInWords(std::string_view entry, int place, int count);

// A window as it opens: its title, then each row of its inside (the
// current text window) with words, blanks run together, and the function
// bar's keys when `withKeys`. Only the window's own cells are read, never
// what it covers.
std::string WindowInWords(std::string_view title, bool withKeys);

// The keys the function bar on the bottom row names, as it shows them.
std::string FunctionBarInWords();

// The words that ask for the line EditLine edits ("What is Your Name?"),
// said again with the text typed so far when a help window over the line
// closes. "" for none; the caller sets it before EditLine.
void SetLinePrompt(std::string words);
const std::string& LinePrompt();

}  // namespace toolkit
