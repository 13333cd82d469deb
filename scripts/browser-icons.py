#!/usr/bin/env python3
"""Draws the in-app browser's five toolbar icons and writes them as C++ byte arrays.

Each icon is a 48 by 48 PNG, 8-bit RGBA, not interlaced: a blue line glyph on a
transparent background (shown at scale 2, so 24 by 24 points). The glyphs are
plain strokes (segments and arcs) rendered with 4x4 supersampling, so the output
is the same byte for byte on every run.

Not part of the build: run it by hand after changing a glyph and commit the file
it writes.

    python3 scripts/browser-icons.py > src/views/XInAppBrowserImages.cpp
"""

import math
import struct
import sys
import zlib

SIZE = 48
SAMPLES = 4
STROKE = 4.0  # pixels, i.e. 2 points at scale 2
BLUE = (0, 122, 255)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    cx, cy = ax + t * dx, ay + t * dy
    return math.hypot(px - cx, py - cy)


def arc_distance(px, py, cx, cy, radius, start, end):
    """Distance to an arc from angle start to end (degrees, clockwise on screen)."""
    angle = math.degrees(math.atan2(py - cy, px - cx)) % 360.0
    sweep = (end - start) % 360.0
    if (angle - start) % 360.0 <= sweep:
        return abs(math.hypot(px - cx, py - cy) - radius)
    ends = [(cx + radius * math.cos(math.radians(a)), cy + radius * math.sin(math.radians(a))) for a in (start, end)]
    return min(math.hypot(px - ex, py - ey) for ex, ey in ends)


def polyline(*points):
    return [("segment", points[i], points[i + 1]) for i in range(len(points) - 1)]


def covered(shapes, px, py):
    for shape in shapes:
        if shape[0] == "segment":
            (ax, ay), (bx, by) = shape[1], shape[2]
            distance = segment_distance(px, py, ax, ay, bx, by)
        else:
            _, (cx, cy), radius, start, end = shape
            distance = arc_distance(px, py, cx, cy, radius, start, end)
        if distance <= STROKE / 2:
            return True
    return False


def render(shapes):
    rows = []
    for y in range(SIZE):
        row = bytearray([0])  # filter type: none
        for x in range(SIZE):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    if covered(shapes, x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                        hits += 1
            alpha = round(255 * hits / (SAMPLES * SAMPLES))
            row += bytes(BLUE + (alpha,)) if alpha else bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(shapes):
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    pixels = zlib.compress(render(shapes), 9)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", pixels) + chunk(b"IEND", b"")


def cross():
    return polyline((12, 12), (36, 36)) + polyline((36, 12), (12, 36))


def back_chevron():
    return polyline((30, 10), (16, 24), (30, 38))


def forward_chevron():
    return polyline((18, 10), (32, 24), (18, 38))


def arrow_head(tip, direction, length=8.0, spread=40.0):
    """Two strokes back from the tip, each `spread` degrees off the reverse direction."""
    strokes = []
    for side in (-spread, spread):
        angle = math.radians(direction + 180.0 + side)
        strokes += polyline((tip[0] + length * math.cos(angle), tip[1] + length * math.sin(angle)), tip)
    return strokes


def circular_arrow():
    # An open circle turning clockwise (angles grow clockwise on screen) from the
    # right round to the upper right, with the head at its end pointing along the turn.
    centre, radius, start, end = (24.0, 24.0), 13.0, 350.0, 290.0
    tip_angle = math.radians(end)
    tip = (centre[0] + radius * math.cos(tip_angle), centre[1] + radius * math.sin(tip_angle))
    return [("arc", centre, radius, start, end)] + arrow_head(tip, end + 90.0)


def tray_with_arrow():
    tray = polyline((16, 22), (10, 22), (10, 40), (38, 40), (38, 22), (32, 22))
    arrow = polyline((24, 30), (24, 6)) + polyline((17, 13), (24, 6), (31, 13))
    return tray + arrow


ICONS = [
    ("XInAppBrowserStopButtonImage_png", "a cross", cross),
    ("XInAppBrowserBackButtonImage_png", "a left-pointing chevron", back_chevron),
    ("XInAppBrowserForwardButtonImage_png", "a right-pointing chevron", forward_chevron),
    ("XInAppBrowserReloadButtonImage_png", "a circular arrow", circular_arrow),
    ("XInAppBrowserActionButtonImage_png", "a tray with an upward arrow", tray_with_arrow),
]


def c_array(name, data):
    lines = [f"const unsigned char {name}[] = {{"]
    for start in range(0, len(data), 12):
        lines.append("    " + ", ".join(f"0x{b:02x}" for b in data[start:start + 12]) + ",")
    lines.append("};")
    lines.append(f"const unsigned int {name}_len = {len(data)};")
    return "\n".join(lines)


def main():
    out = [
        "// Generated by scripts/browser-icons.py; edit the script, not this file.",
        "// The in-app browser's built-in toolbar icons: 48 by 48 PNG, 8-bit RGBA.",
        "",
        '#include "views/XInAppBrowserImages.h"',
        "",
        "namespace brontalzel {",
        "",
    ]
    for name, description, glyph in ICONS:
        out.append(f"// {description}")
        out.append(c_array(name, png(glyph())))
        out.append("")
    out.append("}  // namespace brontalzel")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
