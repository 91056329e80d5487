/*
 * Saves what the screen shows to files. WriteSnapshot asks whether graphics are shown: if so it
 * writes a PNG of the framebuffer, otherwise a text dump and, when a size is given, a PNG of the
 * text screen as well. Both pictures go through IndexedPng, which maps colour numbers to RGB and
 * builds the whole PNG in memory with zlib. WriteFile then stores the finished string.
 */
#include "platform/headless/snapshot.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "cp437/cp437.h"
#include "platform/graphics.h"
#include "platform/host/monitor.h"
#include "platform/host/monitor_blit.h"
#include "platform/host/palette.h"
#include "platform/text_screen.h"

namespace pc::headless {

namespace {

// Only the low eight bits are shown, always as two digits.
std::string Hex2(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 15], digits[value & 15]};
}

// PNG stores its integers high byte first: 640 becomes 00 00 02 80.
void PutBigEndian(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value >> 24);
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    // The length counts the data alone, while the checksum below covers the type and the data but
    // not the length.
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

// An RGB PNG of `pixels` (colour numbers, row-major), each colour number
// shown as `colours[n]` (0xRRGGBB).
std::string IndexedPng(int width, int height, const std::uint8_t* pixels, const std::uint32_t colours[16]) {
    // 8-bit RGB rows, each after its filter byte 0.
    std::string raw;
    // A picture of 640 x 480 takes 480 * (1 + 1920) = 922080 bytes.
    raw.reserve(static_cast<std::size_t>(height) * (1 + static_cast<std::size_t>(width) * 3));
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = colours[pixels[static_cast<std::size_t>(y) * width + x] & 15];
            raw += static_cast<char>(rgb >> 16);
            raw += static_cast<char>(rgb >> 8);
            raw += static_cast<char>(rgb);
        }
    }
    // compressBound gives the largest size the packed data can need. compress2 then puts the real
    // size into packedSize, and the string is cut to it before it becomes a chunk.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK) {
        // The empty string stands for failure; WriteFile reports it.
        return {};
    }
    packed.resize(packedSize);

    std::string png = "\x89PNG\r\n\x1A\n";
    std::string header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header += '\x08';                // bit depth
    header += '\x02';                // colour type: RGB
    header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");
    return png;
}

}  // namespace

// The first line holds the state, then come the characters as UTF-8, an empty line and the
// attributes as two hex digits a cell. The window corners are raised by one for printing; the
// cursor is printed as returned.
std::string TextSnapshot() {
    const int columns = text::Columns();
    const text::WindowCorners w = text::GetWindow();
    std::string out = "text " + std::to_string(columns) + "x" + std::to_string(text::kRows) + " window " +
                      std::to_string(w.left + 1) + "," + std::to_string(w.top + 1) + "," +
                      std::to_string(w.right + 1) + "," + std::to_string(w.bottom + 1) + " cursor " +
                      std::to_string(text::WhereX()) + "," + std::to_string(text::WhereY()) + " attr " +
                      Hex2(text::Attr()) + "\n";
    for (int row = 0; row < text::kRows; ++row) {
        std::string bytes;
        for (int col = 0; col < columns; ++col) bytes += static_cast<char>(text::CharAt(col, row));
        out += cp437::ToUtf8(bytes) + "\n";
    }
    out += "\n";
    for (int row = 0; row < text::kRows; ++row) {
        for (int col = 0; col < columns; ++col) out += Hex2(text::AttrAt(col, row));
        out += "\n";
    }
    return out;
}

std::string GraphicsPng() {
    std::uint32_t colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = kPalette[i];
    // Pixels of value 0 take the background colour here, so changing it needs no change to the
    // framebuffer.
    colours[0] = kPalette[gfx::BkColor() & 15];
    return IndexedPng(gfx::kWidth, gfx::kHeight, gfx::Pixels(), colours);
}

std::string TextPng(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    monitor::Frame frame;
    // The blink phase is a constant and not taken from a clock, so the moment of the snapshot does
    // not choose it.
    monitor::RenderFrame(frame, monitor::BlinkPhase{true, false});
    // The window's pixels as colour numbers; black around the picture.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, 0);
    monitor::Target target;
    target.pixels = pixels.data();
    target.pitch = width;
    target.bytesPerPixel = 1;
    target.width = width;
    target.height = height;
    // Each colour number maps to itself, so DrawArea leaves numbers in `pixels` and IndexedPng
    // turns them into RGB.
    for (int i = 0; i < 16; ++i) target.colours[i] = static_cast<std::uint32_t>(i);
    monitor::DrawArea(frame, {0, 0, frame.width, frame.height}, monitor::FitPicture(width, height), target);
    return IndexedPng(width, height, pixels.data(), kPalette);
}

namespace {

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Empty content counts as a failure because the PNG functions return it when they cannot make
    // a picture. The message goes to stderr and the run continues.
    if (!file || content.empty()) std::fprintf(stderr, "numbo-headless: cannot write %s\n", path.c_str());
}

}  // namespace

void WriteSnapshot(const std::string& dir, const std::string& name, int textPngWidth, int textPngHeight) {
    const std::string base = dir + "/" + name;
    if (gfx::Active()) {
        WriteFile(base + ".png", GraphicsPng());
        // While graphics are shown no text dump is written, whatever PNG size was asked for.
        return;
    }
    WriteFile(base + ".txt", TextSnapshot());
    if (textPngWidth > 0 && textPngHeight > 0) WriteFile(base + ".png", TextPng(textPngWidth, textPngHeight));
}

}  // namespace pc::headless
