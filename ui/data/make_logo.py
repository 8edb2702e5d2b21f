#!/usr/bin/env python3
"""Draws the program's logo (a simple mark of our own) as mirex_sw.svg and mirex_sw.png.

The logo is a dark blue band with three slanted light bars, in the proportions of the logo
area of the printout's title block (378 x 95). Run it in this folder to redraw both files.
"""
import struct
import zlib

W, H = 756, 190
BLUE = (20, 60, 130)
LIGHT = (235, 240, 250)
WHITE = (255, 255, 255)
BARS = [(60, 0), (140, 0), (220, 0)]  # left edge at the bottom of each slanted bar
BAR_WIDTH = 48
SLANT = 70


def colour(x, y):
    if not (10 <= y < H - 10 and 10 <= x < W - 10):
        return WHITE
    for left, _ in BARS:
        shift = SLANT * (H - 10 - y) // (H - 20)
        if left + shift <= x < left + shift + BAR_WIDTH:
            return LIGHT
    if 340 <= x < W - 40 and H // 2 - 8 <= y < H // 2 + 8:
        return LIGHT
    return BLUE


def write_png(path):
    raw = bytearray()
    for y in range(H):
        raw.append(0)
        for x in range(W):
            raw.extend(colour(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_svg(path):
    bars = "".join(
        f'<polygon points="{l},{H - 10} {l + BAR_WIDTH},{H - 10} {l + BAR_WIDTH + SLANT},10 {l + SLANT},10" fill="rgb{LIGHT}"/>'
        for l, _ in BARS
    )
    svg = (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">'
        f'<rect x="10" y="10" width="{W - 20}" height="{H - 20}" fill="rgb{BLUE}"/>{bars}'
        f'<rect x="340" y="{H // 2 - 8}" width="{W - 380}" height="16" fill="rgb{LIGHT}"/></svg>\n'
    )
    with open(path, "w") as f:
        f.write(svg)


if __name__ == "__main__":
    write_png("mirex_sw.png")
    write_svg("mirex_sw.svg")
