#!/usr/bin/env python3
"""Draws the program's icon and the launcher's setup picture.

    make_launcher_art.py ICON_OUT PICTURE_OUT

The icon (32 x 32, 32 bits) and the picture (128 x 160, 24 bits, an
uncompressed bitmap whose pixels follow its information header directly,
without a colour table) show an oyster with a pearl on the sea floor, drawn
from simple shapes so that nothing but this script is needed.
"""
import math
import struct
import sys


def scene(width, height):
    """Rows bottom-up of (r, g, b) for the sea-floor scene."""
    rows = []
    cx, cy = width * 0.5, height * 0.38
    rx, ry = width * 0.36, height * 0.16
    for y in range(height):
        row = []
        for x in range(width):
            t = y / max(1, height - 1)
            # Water: dark at the floor, lighter toward the surface.
            r, g, b = int(10 + 30 * t), int(40 + 90 * t), int(70 + 120 * t)
            # Light rays.
            ray = math.sin((x + y * 0.35) * 0.22)
            if ray > 0.93 and t > 0.35:
                r, g, b = r + 25, g + 35, b + 35
            # Sand.
            floor = height * (0.22 + 0.03 * math.sin(x * 0.15))
            if y < floor:
                shade = 0.8 + 0.2 * math.sin(x * 1.7 + y * 2.3)
                r, g, b = int(194 * shade), int(170 * shade), int(112 * shade)
            # The oyster's two shells and the pearl between them.
            dx, dy = (x - cx) / rx, (y - cy) / ry
            d = dx * dx + dy * dy
            if d < 1.0:
                ridge = 0.75 + 0.25 * math.cos(math.atan2(dy, dx) * 9)
                if y < cy:
                    r, g, b = int(120 * ridge), int(105 * ridge), int(95 * ridge)
                else:
                    r, g, b = int(150 * ridge), int(135 * ridge), int(125 * ridge)
            px, py = (x - cx) / (rx * 0.32), (y - cy - ry * 0.15) / (ry * 0.7)
            if px * px + py * py < 1.0:
                glow = 1.0 - 0.35 * (px * px + py * py)
                r, g, b = int(240 * glow), int(236 * glow), int(250 * glow)
            row.append((min(r, 255), min(g, 255), min(b, 255)))
        rows.append(row)
    return rows


def write_picture(path, width, height):
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in scene(width, height):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        pixels += line
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def write_icon(path, size):
    pixels = bytearray()
    for row in scene(size, size):
        for r, g, b in row:
            pixels += bytes((b, g, r, 255))
    mask = bytes(((size + 31) // 32) * 4 * size)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = info + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + entry + image)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_launcher_art.py ICON_OUT PICTURE_OUT")
    write_icon(sys.argv[1], 32)
    write_picture(sys.argv[2], 128, 160)
