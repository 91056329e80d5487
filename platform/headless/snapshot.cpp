#include "platform/headless/snapshot.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>

#include "platform/cp437.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "platform/text_screen.h"

namespace pc::headless {

namespace {

std::string Hex2(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 15], digits[value & 15]};
}

void PutBigEndian(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value >> 24);
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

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
    // 8-bit RGB rows, each after its filter byte 0.
    std::uint32_t colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = kPalette[i];
    colours[0] = kPalette[gfx::BkColor() & 15];
    const std::uint8_t* pixels = gfx::Pixels();
    std::string raw;
    raw.reserve(static_cast<std::size_t>(gfx::kHeight) * (1 + gfx::kWidth * 3));
    for (int y = 0; y < gfx::kHeight; ++y) {
        raw += '\0';
        for (int x = 0; x < gfx::kWidth; ++x) {
            const std::uint32_t rgb = colours[pixels[y * gfx::kWidth + x] & 15];
            raw += static_cast<char>(rgb >> 16);
            raw += static_cast<char>(rgb >> 8);
            raw += static_cast<char>(rgb);
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);

    std::string png = "\x89PNG\r\n\x1A\n";
    std::string header;
    PutBigEndian(header, gfx::kWidth);
    PutBigEndian(header, gfx::kHeight);
    header += '\x08';  // bit depth
    header += '\x02';  // colour type: RGB
    header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");
    return png;
}

void WriteSnapshot(const std::string& dir, const std::string& name) {
    const bool graphics = gfx::Active();
    const std::string path = dir + "/" + name + (graphics ? ".png" : ".txt");
    const std::string content = graphics ? GraphicsPng() : TextSnapshot();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!file || content.empty()) std::fprintf(stderr, "numbo-headless: cannot write %s\n", path.c_str());
}

}  // namespace pc::headless
