#!/usr/bin/env python3
"""Draws the list view's two station background pictures (pictures of our own): a pale blue
field that lightens downwards with a darker band along the top, 640 x 400 for screens up to 640
pixels wide (station-background-155.png) and 1280 x 800 for wider ones
(station-background-156.png). Run it in this folder to redraw both files.
"""
import struct
import zlib

TOP = (70, 110, 170)      # the band along the top
FIELD = (214, 226, 242)   # the field below it, at the band
BOTTOM = (246, 249, 253)  # the field at the bottom edge


def picture(name, width, height):
    band = height // 16

    def row(y):
        if y < band:
            colour = TOP
        else:
            t = (y - band) / max(1, height - band - 1)
            colour = tuple(round(a + (b - a) * t) for a, b in zip(FIELD, BOTTOM))
        return b"\x00" + bytes(colour) * width

    raw = b"".join(row(y) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(name, "wb") as f:
        f.write(png)


picture("station-background-155.png", 640, 400)
picture("station-background-156.png", 1280, 800)
