/*
 * Checks the headless machine's two kinds of snapshot: the text dump and the PNG pictures. A test
 * draws through pc::text or pc::gfx, takes a snapshot and compares it with what it drew. Text
 * dumps are split by Lines and compared by line number. PNGs go through Decode, which checks the
 * chunks and unpacks the pixel rows, so that a small rgb helper in the test can compare single
 * pixels with pc::kPalette.
 */
#include "platform/headless/snapshot.h"

#include <zlib.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/host/palette.h"
#include "platform/text_screen.h"
#include "tests/support/machine.h"

namespace {

using Machine = testsupport::MachineTest;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Snapshots : public Machine {};

TEST_F(Snapshots, TextHeaderCellsAndAttributes) {
    // A cell takes two bytes, the character first and its attribute after it. The even offsets 0
    // to 6 are therefore the first four characters of row 0, and their attributes stay as they
    // were.
    pc::text::Memory()[0] = 0x01;    // ☺
    pc::text::Memory()[2] = 0x00;    // shown as a blank
    pc::text::Memory()[4] = 0x7F;    // ⌂
    pc::text::Memory()[6] = '\xC9';  // ╔
    pc::text::SetWindow(3, 4, 60, 20);
    pc::text::GotoXY(5, 2);
    pc::text::SetAttr(0x1E);
    pc::text::Write("Hi");
    const auto lines = Lines(pc::headless::TextSnapshot());
    ASSERT_EQ(lines.size(), 1u + 25 + 1 + 25);
    // The window's corners are screen positions counted from 1, but the cursor is relative to the
    // window: column 5 plus the two characters written gives 7.
    EXPECT_EQ(lines[0], "text 80x25 window 3,4,60,20 cursor 7,2 attr 1E");
    EXPECT_EQ(lines[1], "\u263A \u2302\u2554" + std::string(76, ' '));
    // Row 2 of a window whose top is 4 is screen row 5. Column 5 of a window whose left is 3 is
    // screen column 7, so six blanks come first.
    EXPECT_EQ(lines[5].substr(0, 10), "      Hi  ");
    EXPECT_EQ(lines[26], "");
    std::string plain;
    for (int c = 0; c < 80; ++c) plain += "07";
    EXPECT_EQ(lines[27], plain);
    // An attribute takes two hex digits, so the cell after six others starts at offset 12. The
    // third cell, not written to, still has 07.
    EXPECT_EQ(lines[31].substr(12, 6), "1E1E07");
}

TEST_F(Snapshots, FortyColumnModeWritesFortyColumns) {
    pc::text::SetMode(pc::text::kCO40);
    const auto lines = Lines(pc::headless::TextSnapshot());
    EXPECT_EQ(lines[0], "text 40x25 window 1,1,40,25 cursor 1,1 attr 07");
    // The row is all blanks, so bytes and columns agree here; a glyph outside ASCII would take
    // more than one byte.
    EXPECT_EQ(lines[1].size(), 40u);
    EXPECT_EQ(lines[27].size(), 80u);
}

// The PNG's chunks, its IDAT inflated back into RGB rows.
struct DecodedPng {
    std::uint32_t width = 0, height = 0;
    int depth = 0, colourType = 0;
    // One row after the other, each a filter byte followed by width * 3 bytes of colour.
    std::string raw;
};

// The cast to uint8_t comes first because char may be signed: a byte such as 0x89 would otherwise
// widen to a negative number and set all the higher bits.
std::uint32_t BigEndian(const std::string& s, std::size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}

// Walks the chunks from the end of the 8-byte signature. Broken framing or a wrong checksum fails
// the running test, but the walk goes on and returns what it has, so callers assert the size
// before they index into raw.
DecodedPng Decode(const std::string& png) {
    DecodedPng out;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    std::string idat;
    std::size_t at = 8;
    bool ended = false;
    // A chunk has 12 bytes besides its data: length, type and checksum, 4 each.
    while (at + 12 <= png.size()) {
        const std::uint32_t length = BigEndian(png, at);
        const std::string type = png.substr(at + 4, 4);
        const std::string data = png.substr(at + 8, length);
        // The checksum covers the type and the data but not the length field, hence the start at +
        // 4 and the 4 extra bytes.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
        EXPECT_EQ(BigEndian(png, at + 8 + length), crc) << type;
        if (type == "IHDR") {
            out.width = BigEndian(data, 0);
            out.height = BigEndian(data, 4);
            out.depth = std::uint8_t(data[8]);
            out.colourType = std::uint8_t(data[9]);
        } else if (type == "IDAT") {
            // The compressed stream may be split over several IDAT chunks, so it is joined here
            // and inflated as a whole below.
            idat += data;
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(at, png.size());
    // The buffer has exactly the size that the header promises. Too much data makes uncompress
    // fail, and too little shows in the size it reports back.
    out.raw.resize(std::size_t(out.height) * (1 + out.width * 3));
    uLongf size = out.raw.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.raw.data()), &size, reinterpret_cast<const Bytef*>(idat.data()),
                         idat.size()),
              Z_OK);
    EXPECT_EQ(size, out.raw.size());
    return out;
}

TEST_F(Snapshots, PngHoldsThePaletteColours) {
    pc::gfx::Init();
    pc::gfx::SetBkColor(1);  // palette entry 0 shows blue
    pc::gfx::PutPixel(639, 479, 12);
    pc::gfx::PutPixel(5, 7, 14);
    const DecodedPng png = Decode(pc::headless::GraphicsPng());
    ASSERT_EQ(png.width, 640u);
    ASSERT_EQ(png.height, 480u);
    ASSERT_EQ(png.depth, 8);
    ASSERT_EQ(png.colourType, 2);
    auto rgb = [&](int x, int y) {
        // Skips the filter byte that starts the row: pixel (5, 7) begins at 7 * 1921 + 1 + 15 =
        // 13463.
        const std::size_t at = std::size_t(y) * (1 + 640 * 3) + 1 + x * 3;
        EXPECT_EQ(png.raw[std::size_t(y) * (1 + 640 * 3)], 0);  // filter: none
        return (std::uint32_t(std::uint8_t(png.raw[at])) << 16) |
               (std::uint32_t(std::uint8_t(png.raw[at + 1])) << 8) | std::uint32_t(std::uint8_t(png.raw[at + 2]));
    };
    EXPECT_EQ(rgb(639, 479), pc::kPalette[12]);
    EXPECT_EQ(rgb(5, 7), pc::kPalette[14]);
    // Nothing was drawn here, so the pixel still has value 0 and shows the background colour set
    // above.
    EXPECT_EQ(rgb(0, 0), pc::kPalette[1]);
}

// The text screen drawn as a window of a given size shows it: the 640 x 400
// picture scaled into the 4:3 area, black around it, blinking characters
// shown and the cursor hidden.
TEST_F(Snapshots, TextPngIsTheWindowsPictureWithoutCursor) {
    std::uint8_t* memory = pc::text::Memory();
    memory[0] = 0xDB;  // full block: a yellow cell
    memory[1] = 0x1E;
    memory[(25 * 80 - 1) * 2] = 0xDB;  // the last cell, blinking light red
    // 0x9C is the blink bit, background 1 and foreground 12; a full block shows only the
    // foreground.
    memory[(25 * 80 - 1) * 2 + 1] = 0x9C;
    pc::text::GotoXY(3, 1);  // the cursor on a black blank cell
    struct Case {
        int w, h;
        int left;  // where the picture starts
    };
    // The 4:3 area of an 800 x 480 window is 640 wide, which leaves 160 columns, 80 on either
    // side.
    for (const Case c : {Case{640, 480, 0}, Case{1280, 960, 0}, Case{800, 480, 80}}) {
        const DecodedPng png = Decode(pc::headless::TextPng(c.w, c.h));
        ASSERT_EQ(png.width, std::uint32_t(c.w));
        ASSERT_EQ(png.height, std::uint32_t(c.h));
        auto rgb = [&](int x, int y) {
            const std::size_t at = std::size_t(y) * (1 + c.w * 3) + 1 + x * 3;
            return (std::uint32_t(std::uint8_t(png.raw[at])) << 16) |
                   (std::uint32_t(std::uint8_t(png.raw[at + 1])) << 8) | std::uint32_t(std::uint8_t(png.raw[at + 2]));
        };
        // Window pixels for one picture column: 1 at a height of 480, 2 at 960, where the second
        // cell thus starts at x = 16.
        const int scale = c.h / 480;
        EXPECT_EQ(rgb(c.left, 0), pc::kPalette[14]) << c.w;
        EXPECT_EQ(rgb(c.left + 8 * scale, 0), pc::kPalette[0]) << c.w;  // a blank cell
        // No underline on the cursor's cell (line 15 of row 0).
        EXPECT_EQ(rgb(c.left + 17 * scale, c.h * 15 / 400), pc::kPalette[0]) << c.w;
        EXPECT_EQ(rgb(c.left + 639 * scale, c.h - 1), pc::kPalette[12]) << c.w;  // blinking, shown
        if (c.left > 0) {
            EXPECT_EQ(rgb(c.left - 1, 0), 0u) << c.w;
        }
    }
}

}  // namespace
