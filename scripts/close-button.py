#!/usr/bin/env python3
"""Draws the library's own close-button image: a white cross on a dark disc,
30x30 RGBA. Writes resources/closebutton30png.png; not part of the build."""
import math
import os
import struct
import zlib

SIZE = 30


def pixel(x, y):
    cx = cy = (SIZE - 1) / 2
    d = math.hypot(x - cx, y - cy)
    if d > SIZE / 2:
        return (0, 0, 0, 0)
    edge = max(0.0, min(1.0, SIZE / 2 - d))
    # distance to either diagonal of the cross
    u, v = x - cx, y - cy
    cross = min(abs(u - v), abs(u + v)) / math.sqrt(2)
    if cross < 1.6 and abs(u) < 7.5 and abs(v) < 7.5:
        return (255, 255, 255, int(255 * edge))
    if d > SIZE / 2 - 2:
        return (255, 255, 255, int(255 * edge))
    return (40, 40, 40, int(220 * edge))


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
out = os.path.join(os.path.dirname(__file__), "..", "resources", "closebutton30png.png")
with open(out, "wb") as f:
    f.write(png(SIZE, SIZE, rows))
