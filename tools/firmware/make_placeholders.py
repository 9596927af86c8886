#!/usr/bin/env python3
"""Writes the three placeholder firmware images src/resources/firmware/{standard,quick,custom}.bin.

We have no real module firmware. The tool treats its images as opaque 8192-byte arrays and sends
them unchanged, so stand-ins do: each is a SHA-256 counter stream seeded by the image's name, so the
three differ from each other and from an erased program memory (all 0xFF), and running this again
gives the same bytes. Run once; the .bin files are committed. A maintainer who has the real images
replaces the .bin files (8192 bytes each) and rebuilds: the build embeds whatever is there.
"""
import hashlib
import pathlib
import sys

IMAGE_SIZE = 8192
NAMES = ("standard", "quick", "custom")


def placeholder(name: str) -> bytes:
    out = bytearray()
    counter = 0
    while len(out) < IMAGE_SIZE:
        out += hashlib.sha256(f"p8r5262 placeholder firmware {name} {counter}".encode()).digest()
        counter += 1
    return bytes(out[:IMAGE_SIZE])


def main() -> int:
    folder = pathlib.Path(__file__).resolve().parents[2] / "src" / "resources" / "firmware"
    folder.mkdir(parents=True, exist_ok=True)
    images = {name: placeholder(name) for name in NAMES}
    if len(set(images.values())) != len(images):
        print("placeholder images are not distinct", file=sys.stderr)
        return 1
    for name, data in images.items():
        (folder / f"{name}.bin").write_bytes(data)
        print(f"{folder / (name + '.bin')}: {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
