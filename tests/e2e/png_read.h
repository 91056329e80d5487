// Reads the runner's PNG snapshots back: 8-bit RGB, rows with filter 0.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace e2e {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rows;  // each row: filter byte, then RGB triples

    // Gives pixel (x, y), both counted from 0, as 0xRRGGBB. In a picture 2 pixels wide a row takes
    // 7 bytes, so pixel (1, 1) starts at 7 + 1 + 3 = 11.
    std::uint32_t At(int x, int y) const {
        const std::size_t at = static_cast<std::size_t>(y) * (1 + 3 * width) + 1 + 3 * static_cast<std::size_t>(x);
        return (std::uint32_t{rows[at]} << 16) | (std::uint32_t{rows[at + 1]} << 8) | rows[at + 2];
    }
};

// Each char passes through uint8_t first: where char is signed, a byte such as 0x89 would
// otherwise spread its sign over the higher bits.
inline std::uint32_t BigEndian(const std::string& s, std::size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint8_t(s[at + 3]);
}

inline Picture ReadPng(const std::string& png) {
    if (png.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) throw std::runtime_error("not a PNG");
    Picture picture;
    std::string packed;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::uint32_t length = BigEndian(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (type == "IHDR") {
            picture.width = static_cast<int>(BigEndian(png, at + 8));
            picture.height = static_cast<int>(BigEndian(png, at + 12));
            if (png[at + 16] != 8 || png[at + 17] != 2) throw std::runtime_error("not 8-bit RGB");
        } else if (type == "IDAT") {
            packed += png.substr(at + 8, length);
        }
        // The 12 bytes are the length, type and checksum fields. IDAT chunks together form one
        // zlib stream, so unpacking waits until the loop ends.
        at += 12 + length;
    }
    picture.rows.resize(static_cast<std::size_t>(picture.height) * (1 + 3 * static_cast<std::size_t>(picture.width)));
    uLongf size = picture.rows.size();
    // size goes in as the room and comes out as the bytes written; a stream that holds too few
    // rows still gives Z_OK, and only the comparison catches it.
    if (uncompress(picture.rows.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()) !=
            Z_OK ||
        size != picture.rows.size()) {
        throw std::runtime_error("bad image data");
    }
    return picture;
}

}  // namespace e2e
