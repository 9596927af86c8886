#!/usr/bin/env python3
"""Wraps PNG pictures into one Windows icon file (PNG entries, as Windows Vista and later
read them), for the program's icon in the Windows build. Standard library only.
    python3 tools/pictures/png_to_ico.py src/resources/p8r5262-utility.ico packaging/p8r5262-utility.png
"""
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG")
    return struct.unpack(">II", data[16:24])


def main():
    out, inputs = sys.argv[1], sys.argv[2:]
    pictures = [open(path, "rb").read() for path in inputs]
    header = struct.pack("<HHH", 0, 1, len(pictures))
    offset = len(header) + 16 * len(pictures)
    entries, bodies = b"", b""
    for data in pictures:
        width, height = png_size(data)
        # 256 is written as 0 in the one-byte size fields
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        bodies += data
        offset += len(data)
    open(out, "wb").write(header + entries + bodies)


if __name__ == "__main__":
    main()
