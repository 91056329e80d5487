#!/usr/bin/env python3
"""Draws data/numbo.png, the 64 x 64 program icon: "1+2" in the 8 x 8 screen
font on a drill card, in the drill's default colours.

Usage: tools/make_icon.py [OUTPUT]
"""
import re
import struct
import sys
import zlib

OUT = sys.argv[1] if len(sys.argv) > 1 else "data/numbo.png"
PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]


def font8x8():
    text = open("platform/fonts_vga.cpp").read()
    table = text[text.index("kVga8x8"):]
    rows = re.findall(r"\{((?:0x[0-9A-F]{2}, ){7}0x[0-9A-F]{2})\}", table)
    return [[int(b, 16) for b in row.split(", ")] for row in rows[:256]]


def main():
    size = 64
    img = [[4] * size for _ in range(size)]  # red screen
    for y in range(4, 60):
        for x in range(10, 54):
            edge = x in (10, 53) or y in (4, 59)
            img[y][x] = 6 if edge else 2  # green card, brown outline
    font = font8x8()

    def text(s, x0, y0, scale, colour):
        for i, ch in enumerate(s.encode("cp437")):
            for r, bits in enumerate(font[ch]):
                for c in range(8):
                    if bits & (0x80 >> c):
                        for dy in range(scale):
                            for dx in range(scale):
                                img[y0 + r * scale + dy][x0 + (i * 8 + c) * scale + dx] = colour

    text("1", 32, 8, 2, 14)
    text("+2", 16, 26, 2, 14)
    for x in range(14, 50):
        img[44][x] = img[45][x] = 14
    text("3", 32, 47, 1, 15)

    raw = b"".join(b"\x00" + b"".join(PALETTE[p].to_bytes(3, "big") for p in row) for row in img)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(OUT, "wb").write(png)


if __name__ == "__main__":
    main()
