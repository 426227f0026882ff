#!/usr/bin/env python3
"""Writes the UI's small pictures as RGBA PNG files: a disc and a ring (the on-screen joystick's
knob and base), a pointing hand (the hints) and a loading spinner (a fading arc, so its turn
shows). White, so an Image's colour tints them.

Run from anywhere: python3 assets/ui/make_pictures.py. The output is fixed.
"""
import math
import os
import struct
import zlib

SIZE = 128


def png(name, alpha_at):
    rows = []
    for y in range(SIZE):
        row = bytearray([0])
        for x in range(SIZE):
            a = max(0.0, min(1.0, alpha_at(x + 0.5, y + 0.5)))
            row += bytes((255, 255, 255, int(a * 255 + 0.5)))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name + ".png"), "wb") as f:
        f.write(data)


def disc(x, y, radius=SIZE / 2 - 1):
    """1 inside the circle, 0 outside, with a one-pixel soft edge."""
    return radius - math.hypot(x - SIZE / 2, y - SIZE / 2) + 0.5


def ring(x, y):
    """A band at the rim over a faint disc."""
    clamp = lambda v: max(0.0, min(1.0, v))
    inside_outer = clamp(disc(x, y))
    inside_inner = clamp(disc(x, y, SIZE / 2 - 9))
    return inside_outer * (1 - inside_inner) + 0.25 * inside_inner


def spinner(x, y):
    """A loading spinner: three quarters of the ring's band, fading from a bright head at the top
    to nothing along its tail, so a turn shows."""
    clamp = lambda v: max(0.0, min(1.0, v))
    band = clamp(disc(x, y)) * (1 - clamp(disc(x, y, SIZE / 2 - 15)))
    # Angle clockwise from the top, 0 at the head: the band fades out over 270 degrees.
    angle = math.degrees(math.atan2(x - SIZE / 2, -(y - SIZE / 2))) % 360
    behind = (360 - angle) % 360
    return band * clamp(1 - behind / 270)


def hand(x, y):
    """A pointing hand: a finger up from a rounded palm."""
    finger = min(6 - abs(x - 52), 1) if 14 <= y <= 76 else 0
    tip = disc(x + (64 - 52), y + (64 - 16), 6)
    palm_dx = max(0.0, abs(x - 64) - 24)
    palm_dy = max(0.0, abs(y - 92) - 22)
    palm = 8 - math.hypot(palm_dx, palm_dy)
    return max(finger, tip, palm)


def main():
    png("circle", disc)
    png("ring", ring)
    png("hand", hand)
    png("spinner", spinner)


if __name__ == "__main__":
    main()
