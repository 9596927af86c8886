#!/usr/bin/env python3
"""Converts one of our XPM pictures (one or two characters per pixel, colours as #RRGGBB or
None) to a PNG, for the desktop icon. Standard library only.
    python3 tools/pictures/xpm_to_png.py src/resources/window_icon.xpm packaging/p8r5262-utility.png 256
"""
import re
import struct
import sys
import zlib


def read_xpm(path):
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', open(path).read())
    width, height, ncolors, cpp = (int(v) for v in strings[0].split()[:4])
    colours = {}
    for line in strings[1:1 + ncolors]:
        key, rest = line[:cpp], line[cpp:].split()
        value = rest[rest.index("c") + 1]
        colours[key] = None if value.lower() == "none" else tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))
    rows = strings[1 + ncolors:1 + ncolors + height]
    pixels = [[colours[row[x * cpp:(x + 1) * cpp]] for x in range(width)] for row in rows]
    return width, height, pixels


def write_png(path, width, height, pixels):
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for p in row:
            raw.extend((0, 0, 0, 0) if p is None else (*p, 255))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def pad(width, height, pixels, size):
    """Centres the picture on a transparent size x size canvas (icon themes want square sizes)."""
    left, top = (size - width) // 2, (size - height) // 2
    canvas = [[None] * size for _ in range(size)]
    for y in range(height):
        canvas[top + y][left:left + width] = pixels[y]
    return size, size, canvas


if __name__ == "__main__":
    picture = read_xpm(sys.argv[1])
    if len(sys.argv) > 3:
        picture = pad(*picture, int(sys.argv[3]))
    write_png(sys.argv[2], *picture)
