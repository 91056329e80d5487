/*
 * Turns the text of a key script into a flat list of commands in script order. ParseKeyScript cuts
 * the text into lines and passes each with its number to one Parser, whose Line method reads the
 * command word and chooses a handler. The handlers check their arguments and append to the vector
 * that ParseKeyScript owns. The first mistake throws a ScriptError with file and line, so the
 * caller gets either the whole list or none of it.
 */
#include "platform/headless/key_script.h"

#include <cctype>
#include <charconv>
#include <utility>

#include "cp437/cp437.h"
#include "folder/names.h"
#include "platform/keyboard.h"

namespace pc::headless {

std::string ScriptError::Message() const { return file + ":" + std::to_string(line) + ": " + reason; }

namespace {

// An extended key is sent as two bytes, 0 and then `code`; the others send `code` alone.
struct NamedKey {
    const char* name;
    bool extended;
    std::uint8_t code;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", false, kbd::kEnter},
    {"Esc", false, kbd::kEsc},
    {"Backspace", false, kbd::kBackspace},
    {"Tab", false, kbd::kTab},
    {"Space", false, ' '},
    {"F1", true, kbd::kF1},
    {"F2", true, kbd::kF2},
    {"F3", true, kbd::kF3},
    {"F4", true, kbd::kF4},
    {"F5", true, kbd::kF5},
    {"F6", true, kbd::kF6},
    {"F7", true, kbd::kF7},
    {"F8", true, kbd::kF8},
    {"F9", true, kbd::kF9},
    {"F10", true, kbd::kF10},
    {"Home", true, kbd::kHome},
    {"End", true, kbd::kEnd},
    {"Up", true, kbd::kUp},
    {"Down", true, kbd::kDown},
    {"Left", true, kbd::kLeft},
    {"Right", true, kbd::kRight},
    {"PgUp", true, kbd::kPgUp},
    {"PgDn", true, kbd::kPgDn},
    {"Ins", true, kbd::kIns},
    {"Del", true, kbd::kDel},
    {"Ctrl-Home", true, kbd::kCtrlHome},
    {"Ctrl-End", true, kbd::kCtrlEnd},
    {"Ctrl-PgUp", true, kbd::kCtrlPgUp},
    {"Ctrl-PgDn", true, kbd::kCtrlPgDn},
};

// Returns -1 for anything but a hex digit, which Keys uses to tell a code such as 0x1B from a key
// name.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The words are views into `text` and hold no copies, so they are valid only as long as it is.
// Runs of blanks give no empty words, and text with nothing but blanks gives an empty list.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Keeps a reference to the output vector, which must outlive the parser.
class Parser {
public:
    Parser(std::string_view fileName, std::vector<ScriptCommand>& out) : file_(fileName), out_(out) {}

    void Line(std::string_view line, int number) {
        line_ = number;
        std::size_t start = 0;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
        line.remove_prefix(start);
        // A # starts a comment only as the first character after leading blanks; in `type #1` it
        // is typed.
        if (line.empty() || line[0] == '#') return;

        bool ahead = false;
        std::string_view rest = line;
        // `rest` keeps the blank after the word, as Type checks for it and removes exactly one.
        std::string_view command = NextWord(rest);
        if (command == "ahead") {
            ahead = true;
            while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
            command = NextWord(rest);
            // Only presses can go ahead; a wait, snap or close after `ahead` is an error.
            if (command != "type" && command != "key") Fail("ahead must be followed by type or key");
        }
        if (command == "type") {
            Type(rest, ahead);
        } else if (command == "key") {
            Keys(rest, ahead);
        } else if (command == "wait") {
            Wait(rest);
        } else if (command == "snap") {
            Snap(rest);
        } else if (command == "close") {
            Close(rest);
        } else {
            Fail("unknown command '" + std::string(command) + "'");
        }
    }

private:
    // Takes the first word off `rest`; `rest` then starts at the blank after it.
    static std::string_view NextWord(std::string_view& rest) {
        std::size_t end = 0;
        while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
        std::string_view word = rest.substr(0, end);
        rest.remove_prefix(end);
        return word;
    }

    // Never returns, so code after a failed check can rely on it: Keys uses `key` without a
    // further null test.
    [[noreturn]] void Fail(std::string reason) const { throw ScriptError{file_, line_, std::move(reason)}; }

    void Press(std::vector<std::uint8_t> bytes, bool ahead) {
        ScriptCommand c;
        c.kind = ScriptCommand::Kind::Press;
        c.ahead = ahead;
        c.bytes = std::move(bytes);
        c.line = line_;
        out_.push_back(std::move(c));
    }

    // Every character after the single blank that follows `type`, blanks
    // included; the script is UTF-8 and each character becomes its code
    // page 437 byte.
    void Type(std::string_view rest, bool ahead) {
        if (rest.empty()) Fail("type needs a blank and the text to type");
        // A tab is refused here. Only the first blank separates, so a second one is typed as part
        // of the text.
        if (rest[0] != ' ') Fail("type must be followed by a single blank");
        rest.remove_prefix(1);
        std::size_t i = 0;
        while (i < rest.size()) {
            const auto lead = static_cast<unsigned char>(rest[i]);
            // The leading bits of the first byte give the length of the sequence. A continuation
            // byte, or a byte from 0xF8 up, cannot start a character and gives 0.
            int length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
            // Must come before the loop below, which reads length - 1 further bytes without
            // looking at the end of the text.
            if (length == 0 || i + length > rest.size()) Fail("text is not valid UTF-8");
            // The shift leaves just the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for
            // lengths 2, 3 and 4. For C3 A9 that is 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
            char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
            for (int k = 1; k < length; ++k) {
                const auto cont = static_cast<unsigned char>(rest[i + k]);
                if ((cont & 0xC0) != 0x80) Fail("text is not valid UTF-8");
                ch = (ch << 6) | (cont & 0x3F);
            }
            const int byte = cp437::FromUnicode(ch);
            // A character without a code page 437 byte stops the script with its code point in the
            // message, instead of being replaced.
            if (byte < 0) Fail("character U+" + Hex(ch) + " cannot be typed");
            // Each character is a command of its own, so the backend can hand them over one by
            // one.
            Press({static_cast<std::uint8_t>(byte)}, ahead);
            i += length;
        }
    }

    // Digits are taken from the low end and put in front, then padded to four: 0xE9 gives 00E9.
    // Longer values keep all their digits.
    static std::string Hex(char32_t ch) {
        static const char digits[] = "0123456789ABCDEF";
        std::string text;
        do {
            text.insert(text.begin(), digits[ch & 0xF]);
            ch >>= 4;
        } while (ch != 0);
        while (text.size() < 4) text.insert(text.begin(), '0');
        return text;
    }

    void Keys(std::string_view rest, bool ahead) {
        const auto names = Words(rest);
        if (names.empty()) Fail("key needs at least one key name");
        for (std::string_view name : names) {
            // Exactly two hex digits are needed: 0x1B gives 1 * 16 + 11 = 27, while 0x4 goes on to
            // the name search and fails as an unknown key.
            if (name.size() == 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X') && HexDigit(name[2]) >= 0 &&
                HexDigit(name[3]) >= 0) {
                Press({static_cast<std::uint8_t>(HexDigit(name[2]) * 16 + HexDigit(name[3]))}, ahead);
                continue;
            }
            const NamedKey* key = nullptr;
            for (const NamedKey& k : kNamedKeys) {
                if (folder::SameIgnoringCase(name, k.name)) key = &k;
            }
            if (!key) Fail("unknown key '" + std::string(name) + "'");
            if (key->extended) {
                Press({0, key->code}, ahead);
            } else {
                Press({key->code}, ahead);
            }
        }
    }

    void Wait(std::string_view rest) {
        const auto words = Words(rest);
        if (words.size() != 1) Fail("wait needs one number of milliseconds");
        int ms = 0;
        const auto [end, ec] = std::from_chars(words[0].data(), words[0].data() + words[0].size(), ms);
        // from_chars stops at the first character that does not fit, so the end test catches `5x`.
        // A number too large for int is reported in `ec`, and a negative one parses and needs its
        // own test.
        if (ec != std::errc() || end != words[0].data() + words[0].size() || ms < 0) {
            Fail("bad number of milliseconds '" + std::string(words[0]) + "'");
        }
        ScriptCommand c;
        c.kind = ScriptCommand::Kind::Wait;
        c.waitMs = ms;
        c.line = line_;
        out_.push_back(std::move(c));
    }

    void Snap(std::string_view rest) {
        const auto words = Words(rest);
        if (words.size() != 1) Fail("snap needs one name");
        const std::string_view name = words[0];
        // The name later becomes part of a file path, so slashes and blanks are not let through.
        for (char ch : name) {
            const bool ok = std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' || ch == '.';
            if (!ok) Fail("snapshot name '" + std::string(name) + "' may hold only letters, digits, - _ and .");
        }
        // Both pass the character test above and therefore need a check of their own.
        if (name == "." || name == "..") Fail("bad snapshot name '" + std::string(name) + "'");
        ScriptCommand c;
        c.kind = ScriptCommand::Kind::Snap;
        c.name = std::string(name);
        c.line = line_;
        out_.push_back(std::move(c));
    }

    void Close(std::string_view rest) {
        if (!Words(rest).empty()) Fail("close takes nothing after it");
        ScriptCommand c;
        c.kind = ScriptCommand::Kind::Close;
        c.line = line_;
        out_.push_back(std::move(c));
    }

    std::string file_;
    // Set by Line before a handler runs, and copied into both the commands and the errors.
    int line_ = 0;
    std::vector<ScriptCommand>& out_;
};

}  // namespace

std::vector<ScriptCommand> ParseKeyScript(std::string_view text, std::string_view fileName) {
    std::vector<ScriptCommand> commands;
    Parser parser(fileName, commands);
    int number = 0;
    while (!text.empty()) {
        // Blank and comment lines are counted too, so the numbers in messages match the script
        // file.
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline: `end` is then npos, substr takes everything left and
        // the loop ends. A newline at the very end adds no extra line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // With CR LF line ends the CR would otherwise count as text to type.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        parser.Line(line, number);
    }
    return commands;
}

}  // namespace pc::headless
