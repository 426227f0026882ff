#!/usr/bin/env python3
"""Writes the engagement kit's sound clips and pictures.

Sounds (16-bit mono WAV, under assets/sounds/engagement/, where the audio output finds clips):
  collection  the daily reward's result: a bright rising run with a shimmer
  spin_win    the wheel's result: a short fanfare
  spin_tuk    the needle's tick: a dry, very short knock
Pictures (RGBA PNG, here): coin, wheel (eight sectors, slot 0 at the top).

Run from anywhere: python3 assets/engagement/make_assets.py. The output is fixed, so the files
only change when this script does.
"""
import math
import os
import struct
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOUNDS = os.path.join(HERE, "..", "sounds", "engagement")
RATE = 22050


def tone(freq, seconds, volume=0.5, attack=0.005, decay=0.1, harmonics=(1.0,)):
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack) * math.exp(-t / decay)
        s = sum(a * math.sin(2 * math.pi * freq * (k + 1) * t) for k, a in enumerate(harmonics))
        out.append(volume * env * s / sum(harmonics))
    return out


def mix(a, b, offset_seconds):
    start = int(offset_seconds * RATE)
    out = list(a) + [0.0] * max(0, start + len(b) - len(a))
    for i, s in enumerate(b):
        out[start + i] += s
    return out


def write_wav(name, samples):
    os.makedirs(SOUNDS, exist_ok=True)
    with wave.open(os.path.join(SOUNDS, name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


def write_png(name, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name + ".png"), "wb") as f:
        f.write(png)


def disc(size, inner, rim, radius_share=0.46, rim_share=0.08):
    c = (size - 1) / 2

    def pixel(x, y):
        r = math.hypot(x - c, y - c) / size
        if r > radius_share:
            return (0, 0, 0, 0)
        return rim if r > radius_share - rim_share else inner

    return pixel


SECTOR_COLOURS = [(231, 76, 60), (241, 196, 15), (46, 204, 113), (52, 152, 219),
                  (155, 89, 182), (230, 126, 34), (26, 188, 156), (236, 100, 150)]


def wheel(size, sectors):
    c = (size - 1) / 2

    def pixel(x, y):
        dx, dy = x - c, c - y
        r = math.hypot(dx, dy) / (size / 2)
        if r > 1:
            return (0, 0, 0, 0)
        if r > 0.94:
            return (60, 40, 30, 255)
        # Slot i is centred i × 360 / N degrees counter-clockwise from the top.
        angle = (math.degrees(math.atan2(dy, dx)) - 90) % 360
        span = 360 / sectors
        k = int(((angle + span / 2) % 360) // span)
        edge = min((angle + span / 2) % span, span - (angle + span / 2) % span)
        if edge * math.pi / 180 * r * size / 2 < 1.5:
            return (250, 250, 250, 255)
        return SECTOR_COLOURS[k % len(SECTOR_COLOURS)] + (255,)

    return pixel


def main():
    run = []
    for i, freq in enumerate((659.25, 783.99, 987.77, 1318.5)):
        run = mix(run, tone(freq, 0.35, 0.4, decay=0.12, harmonics=(1.0, 0.3)), i * 0.07)
    write_wav("collection", mix(run, tone(2637.0, 0.5, 0.12, attack=0.02, decay=0.2), 0.28))

    fanfare = []
    for start, freq, length in ((0.0, 523.25, 0.14), (0.14, 523.25, 0.14), (0.28, 783.99, 0.5)):
        fanfare = mix(fanfare, tone(freq, length + 0.2, 0.45, decay=0.18, harmonics=(1.0, 0.5, 0.25)), start)
    write_wav("spin_win", fanfare)

    write_wav("spin_tuk", tone(1400, 0.03, 0.5, attack=0.0005, decay=0.006, harmonics=(1.0, 0.6)))

    write_png("coin", 64, 64, disc(64, (250, 200, 40, 255), (200, 140, 20, 255)))
    write_png("wheel", 512, 512, wheel(512, 8))


if __name__ == "__main__":
    main()
