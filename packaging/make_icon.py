#!/usr/bin/env python3
"""Writes the desktop icon, brickyard.png: a 64 x 64 RGBA picture of three courses of bricks in
running bond, light mortar between them, on a rounded tile.

Run from anywhere: python3 packaging/make_icon.py. The output is fixed.
"""
import math
import os
import struct
import zlib

SIZE = 64
BRICK_W, BRICK_H, MORTAR = 20, 12, 2
MARGIN = 6


def png(name, pixel_at):
    rows = []
    for y in range(SIZE):
        row = bytearray([0])
        for x in range(SIZE):
            row += bytes(pixel_at(x + 0.5, y + 0.5))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name + ".png"), "wb") as f:
        f.write(data)


def tile_alpha(x, y, radius=10):
    """1 inside a square with rounded corners filling the picture, with a one-pixel soft edge."""
    dx = max(0.0, abs(x - SIZE / 2) - (SIZE / 2 - 1 - radius))
    dy = max(0.0, abs(y - SIZE / 2) - (SIZE / 2 - 1 - radius))
    return max(0.0, min(1.0, radius - math.hypot(dx, dy) + 0.5))


def brick(x, y):
    """The brick colour, shaded by course and column so neighbours differ, or None on mortar."""
    inner_x, inner_y = x - MARGIN, y - MARGIN
    if not (0 <= inner_x < SIZE - 2 * MARGIN and 0 <= inner_y < SIZE - 2 * MARGIN):
        return None
    course = int(inner_y // (BRICK_H + MORTAR))
    if inner_y - course * (BRICK_H + MORTAR) >= BRICK_H:
        return None
    shifted = inner_x + (BRICK_W + MORTAR) / 2 * (course % 2)
    column = int(shifted // (BRICK_W + MORTAR))
    if shifted - column * (BRICK_W + MORTAR) >= BRICK_W:
        return None
    shade = ((course * 7 + column * 3) % 4) * 10
    # A lighter top edge gives each brick some depth.
    top = 25 if inner_y - course * (BRICK_H + MORTAR) < 2 else 0
    return (min(255, 178 + shade + top), 64 + shade // 2 + top, 40 + top)


def icon(x, y):
    a = int(tile_alpha(x, y) * 255 + 0.5)
    colour = brick(x, y)
    if colour is None:
        colour = (214, 206, 190)   # mortar and the tile's border
    return (*colour, a)


def main():
    png("brickyard", icon)


if __name__ == "__main__":
    main()
