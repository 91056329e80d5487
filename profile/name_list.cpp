/*
 * Turns the bytes of a class list into new pupil records and words the outcome for the teacher.
 * ReadNamesFile brings the bytes to UTF-8, turns away binary data, splits the text into rows and
 * picks the column of names. AddNames then tests each name in turn and either inserts a copy of
 * the template record into the caller's list or notes a refusal. ImportSummary makes one paragraph
 * of the result. A problem with the file as a whole stops the import before the list is touched.
 */
#include "profile/name_list.h"

#include <algorithm>
#include <cstdint>

#include "profile/drill_colours.h"
#include "profile/roster_file.h"

namespace profile {

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
// What the page shows of a refused name at most, in characters.
constexpr std::size_t kShownCharacters = 40;

// Appends one code point in one to four bytes: 0xD6 is under 0x800, so it gives 0xC3 (0xC0 | 3)
// and 0x96 (0x80 | 0x16). Surrogates are not checked here; the decoders have already replaced
// them.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// UTF-16 text (after its mark) as UTF-8; a lone surrogate becomes U+FFFD.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    // Reads bytes i and i + 1, so the caller must know that both exist.
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<std::uint8_t>(bytes[i]);
        const auto b = static_cast<std::uint8_t>(bytes[i + 1]);
        return static_cast<std::uint32_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    // The bound needs a whole unit, so an odd byte at the end is left out.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t code = unit(i);
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                // Only the high half is used up; the unit after it is decoded by itself in the
                // next round.
                code = kReplacement;
            }
        } else if (code >= 0xD800 && code < 0xE000) {
            // Gets here for a low half with no high half before it, or a high half with no whole
            // unit after it.
            code = kReplacement;
        }
        AppendUtf8(out, code);
    }
    return out;
}

// The next character of UTF-8 text at `at` (moved past it); a byte that
// starts no well-formed character is one character U+FFFD.
std::uint32_t NextCharacter(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1 could only start overlong forms,
    // so the range starts at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        ++at;
        return kReplacement;
    }
    if (at + length > text.size()) {
        ++at;
        return kReplacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            // Steps over the lead byte alone, so that the byte that broke the sequence can still
            // start a character of its own.
            ++at;
            return kReplacement;
        }
        code = code << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no characters.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    // 0xE0 0x80 0x80 decodes to 0, under 0x800, and is refused as overlong; 0xF4 0x90 0x80 0x80
    // decodes to 0x110000, past the last code point.
    if (overlong || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) {
        ++at;
        return kReplacement;
    }
    at += length;
    return code;
}

// A control byte that no text file holds: the first bytes of a picture or
// an archive, or a numbo.cfg's length bytes. Tabs and line ends are text.
bool IsBinaryByte(std::uint8_t byte) {
    if (byte == '\t' || byte == '\n' || byte == '\r') return false;
    return byte < 0x20 || byte == 0x7F;
}

// The one field separator of a CSV file: the first of tab, semicolon and
// comma that its first line holds outside quotes; none for a plain list.
char FindSeparator(std::string_view text) {
    std::size_t start = 0;
    // The first line that holds more than blanks.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (line.find_first_not_of(" \t\r") != std::string_view::npos) {
            bool quoted = false;
            bool tab = false;
            bool semicolon = false;
            bool comma = false;
            // A doubled quote flips the state twice and so leaves it as it was. The line "A, B";3
            // gives a semicolon, since its comma stands inside quotes.
            for (const char c : line) {
                if (c == '"') quoted = !quoted;
                if (quoted) continue;
                tab = tab || c == '\t';
                semicolon = semicolon || c == ';';
                comma = comma || c == ',';
            }
            // The rank decides, not the place in the line: with both a comma and a later
            // semicolon, the semicolon separates and the comma stays in its field.
            return tab ? '\t' : semicolon ? ';' : comma ? ',' : '\0';
        }
        start = end + 1;
    }
    return '\0';
}

// The fields of one row and the line it starts on, counted from 1. A quoted line break makes a row
// span several lines.
struct Row {
    std::vector<std::string> fields;
    std::size_t line = 0;
};

// RFC 4180 rows: a quoted field may hold separators, quotes ("") and line
// breaks; outside quotes a CR before LF belongs to the line end. Without a
// separator every line is one field, quotes and all but the outer ones.
std::vector<Row> SplitRows(std::string_view text, char separator) {
    std::vector<Row> rows;
    Row row;
    std::string field;
    std::size_t line = 1;
    row.line = line;
    bool quoted = false;
    bool fieldStarted = false;
    const auto endField = [&] {
        row.fields.push_back(field);
        field.clear();
        fieldStarted = false;
    };
    // The new row takes its number from `line`, so a line feed must be counted before this is
    // called.
    const auto endRow = [&] {
        endField();
        rows.push_back(row);
        row = Row{};
        row.line = line;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // The doubled quote must be tested before the single one, or the first of the pair
            // would close the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a field only when nothing but blanks came before it, and those blanks are
        // dropped. fieldStarted keeps a second quote from opening the same field again; such a
        // quote, like the one in ab"c, is kept as a character.
        if (c == '"' && field.find_first_not_of(' ') == std::string::npos && !fieldStarted) {
            field.clear();
            quoted = true;
            fieldStarted = true;
        } else if (separator != '\0' && c == separator) {
            endField();
        } else if (c == '\n') {
            if (!field.empty() && field.back() == '\r') field.pop_back();
            ++line;
            endRow();
        } else {
            field += c;
        }
    }
    // Stores a last line that has no line feed. After a closing line feed all three tests fail, so
    // no empty row is added; fieldStarted alone catches a final "".
    if (!field.empty() || !row.fields.empty() || fieldStarted) {
        if (!field.empty() && field.back() == '\r') field.pop_back();
        endRow();
    }
    return rows;
}

// Takes off blanks and tabs at the ends but no line breaks, so one left at the end of a quoted
// name still leads to a refusal.
std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Changes the ASCII letters only; the bytes of longer UTF-8 characters are all 0x80 or more and
// pass through unchanged.
std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return upper;
}

bool IsHeader(std::string_view field) { return Upper(Trimmed(field)) == "NAME"; }

// The characters Add and sign-on take into a name.
bool Typable(std::uint32_t code) { return code >= 0x20 && code <= 0x7D; }

// How the page shows a character that cannot go into a name.
std::string Shown(std::uint32_t code) {
    // No branch returns an empty text: AddNames takes a non-empty detail as the sign that a
    // character was refused.
    if (code == '\t') return "a tab";
    if (code == '\n' || code == '\r') return "a line break";
    if (code < 0x20 || code == 0x7F || code == kReplacement || (code >= 0x80 && code < 0xA0)) {
        return "a byte that is no character of a UTF-8 text";
    }
    std::string shown = "\"";
    AppendUtf8(shown, code);
    return shown + "\"";
}

// The text as the page may show it: characters past kShownCharacters cut
// off, and control characters or broken UTF-8 as U+FFFD.
std::string Printed(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    std::size_t characters = 0;
    while (at < text.size()) {
        std::uint32_t code = NextCharacter(text, at);
        if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0)) code = kReplacement;
        // Counted before it is appended: 40 characters appear whole, and the 41st is replaced by
        // the dots.
        if (++characters > kShownCharacters) {
            out += "...";
            break;
        }
        AppendUtf8(out, code);
    }
    return out;
}

std::size_t CharacterCount(std::string_view text) {
    std::size_t at = 0;
    std::size_t count = 0;
    while (at < text.size()) {
        NextCharacter(text, at);
        ++count;
    }
    return count;
}

// Compares as unsigned bytes, so that those from 0x80 up sort after ASCII even where char is
// signed.
bool NameLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

}  // namespace

// `problem` must point to a variable; it is set on every path, and a result without names has a
// reason other than kNone.
std::vector<NameEntry> ReadNamesFile(std::string_view bytes, NamesFileProblem* problem) {
    *problem = NamesFileProblem::kNone;
    if (bytes.empty()) {
        *problem = NamesFileProblem::kEmpty;
        return {};
    }
    if (bytes.size() > kMaxNamesFileBytes) {
        *problem = NamesFileProblem::kTooLarge;
        return {};
    }
    std::string text;
    if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
        text = FromUtf16(bytes.substr(2), bytes[0] == '\xFE');
    } else if (bytes.substr(0, 3) == kUtf8Mark) {
        text = bytes.substr(3);
    } else {
        text = bytes;
    }
    // The old end-of-file mark of DOS editors may end a text.
    if (!text.empty() && text.back() == '\x1A') text.pop_back();
    // This has to follow the decoding: UTF-16 holds a zero byte in each ASCII letter, so a test of
    // the raw bytes would refuse it.
    for (const char c : text) {
        if (IsBinaryByte(static_cast<std::uint8_t>(c))) {
            *problem = NamesFileProblem::kNotText;
            return {};
        }
    }
    const std::vector<Row> rows = SplitRows(text, FindSeparator(text));
    std::vector<NameEntry> names;
    std::size_t column = 0;
    bool first = true;
    for (const Row& row : rows) {
        const bool blank = std::all_of(row.fields.begin(), row.fields.end(),
                                       [](const std::string& f) { return Trimmed(f).empty(); });
        if (blank) continue;
        // Only the first row that is not blank can be the header; a later row reading "name"
        // counts as a pupil. Without a header, column 0 is read, this row included.
        if (first) {
            first = false;
            const auto header = std::find_if(row.fields.begin(), row.fields.end(), IsHeader);
            if (header != row.fields.end()) {
                column = static_cast<std::size_t>(header - row.fields.begin());
                continue;
            }
        }
        // A row too short to reach the name column is passed over, without an entry in the
        // refusals.
        if (column >= row.fields.size()) continue;
        std::string name = Trimmed(row.fields[column]);
        if (!name.empty()) names.push_back({std::move(name), row.line});
    }
    if (names.empty()) *problem = NamesFileProblem::kNoNames;
    return names;
}

StudentRecord NewPupilTemplate(const std::vector<StudentRecord>& list) {
    for (const StudentRecord& record : list) {
        // The match is exact, letter case included, and the first such record is returned as a
        // copy.
        if (record.name == kDefaultRecordName) return record;
    }
    StudentRecord record;
    record.name = kDefaultRecordName;
    record.profile = DefaultProfile();
    std::copy(kDrillDefaultColours.begin(), kDrillDefaultColours.end(), record.colours.begin());
    return record;
}

NamesImport AddNames(std::vector<StudentRecord>& list, std::string_view file) {
    NamesImport import;
    const std::vector<NameEntry> entries = ReadNamesFile(file, &import.problem);
    if (import.problem != NamesFileProblem::kNone) return import;
    // A copy, taken before the loop, because the insertions below move the records of `list`.
    const StudentRecord pupil = NewPupilTemplate(list);
    std::vector<std::string> taken;  // every name on the list or added, in capitals
    taken.reserve(list.size() + entries.size());
    for (const StudentRecord& record : list) taken.push_back(Upper(record.name));
    // Splits `taken` in two: places below this came from the list, those from here on from this
    // file. With 3 records, a match at place 3 is the first name added.
    const std::size_t before = taken.size();
    for (const NameEntry& entry : entries) {
        RefusedName refused{entry, Refusal::kUntypable, {}};
        std::size_t at = 0;
        while (at < entry.text.size()) {
            const std::uint32_t code = NextCharacter(entry.text, at);
            if (!Typable(code)) {
                refused.detail = Shown(code);
                break;
            }
        }
        const std::string name = Upper(entry.text);
        const auto same = std::find(taken.begin(), taken.end(), name);
        // The order of the tests matters. Once a name is known to be typable it is plain ASCII, so
        // its size in bytes is its count of characters. A duplicate is reported as such even when
        // the list is full.
        if (!refused.detail.empty()) {
            refused.why = Refusal::kUntypable;
        } else if (name.size() > kNameCapacity) {
            refused.why = Refusal::kTooLong;
        } else if (same != taken.end()) {
            refused.why = same - taken.begin() < static_cast<std::ptrdiff_t>(before) ? Refusal::kOnList
                                                                                     : Refusal::kTwiceInFile;
        } else if (list.size() >= static_cast<std::size_t>(kRosterCapacity)) {
            refused.why = Refusal::kListFull;
        } else {
            StudentRecord record = pupil;
            record.name = name;
            // Finds the first record not less than the name, so a list in name order stays in
            // order. With none, the place is the end.
            const auto place = std::find_if(list.begin(), list.end(),
                                            [&](const StudentRecord& r) { return !NameLess(r.name, name); });
            list.insert(place, record);
            // Later entries are checked against this name too. Refused names are not noted here,
            // so a repeat of one is judged afresh.
            taken.push_back(name);
            import.added.push_back(name);
            continue;
        }
        import.refused.push_back(std::move(refused));
    }
    return import;
}

std::string ProblemText(NamesFileProblem problem) {
    switch (problem) {
        case NamesFileProblem::kNone: return {};
        case NamesFileProblem::kEmpty: return "the file is empty";
        case NamesFileProblem::kTooLarge:
            return "it is larger than " + std::to_string(kMaxNamesFileBytes / 1024) + " KB, more than a class list";
        case NamesFileProblem::kNotText:
            return "it is no text file of names (it holds control bytes, as a picture, an archive or a numbo.cfg "
                   "does)";
        case NamesFileProblem::kNoNames: return "it holds no names";
    }
    return {};
}

std::string RefusalText(const RefusedName& refused) {
    switch (refused.why) {
        case Refusal::kUntypable:
            return "it holds " + refused.detail +
                   ", which a name cannot hold (only the letters A-Z, digits, "
                   "blanks and the signs of a US keyboard but ~ can be typed at sign-on)";
        case Refusal::kTooLong:
            // Counts characters of the name as the file gives it, where a bad byte counts as one.
            return "it has " + std::to_string(CharacterCount(refused.entry.text)) +
                   " characters; a name has at most " + std::to_string(kNameCapacity);
        case Refusal::kOnList: return "the list has that name already";
        case Refusal::kTwiceInFile: return "an earlier line has that name";
        case Refusal::kListFull: return "the list is full (" + std::to_string(kRosterCapacity) + " pupils)";
    }
    return {};
}

std::string ShownName(std::string_view text) { return Printed(text); }

// Meant for an import that got past the file checks: it does not look at `problem`, which
// ProblemText puts into words.
std::string ImportSummary(const NamesImport& import) {
    std::string text;
    const std::size_t added = import.added.size();
    if (added == 0) {
        text = "No names were added.";
    } else {
        text = "Added " + std::to_string(added) + (added == 1 ? " pupil: " : " pupils: ");
        for (std::size_t i = 0; i < added; ++i) text += (i > 0 ? ", " : "") + import.added[i];
        text += ".";
    }
    const std::size_t refused = import.refused.size();
    if (refused > 0) {
        text += " Refused " + std::to_string(refused) + (refused == 1 ? " name: " : " names: ");
        for (std::size_t i = 0; i < refused; ++i) {
            const RefusedName& r = import.refused[i];
            text += (i > 0 ? "; " : "") + ("\"" + ShownName(r.entry.text) + "\" (line " +
                                           std::to_string(r.entry.line) + "): " + RefusalText(r));
        }
        text += ".";
    }
    return text;
}

}  // namespace profile
