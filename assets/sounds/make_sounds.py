#!/usr/bin/env python3
"""Writes the game's small sound clips (click, tick, jingle) as 16-bit mono WAV files.

Run from anywhere: python3 assets/sounds/make_sounds.py. The output is fixed, so the files
only change when this script does.
"""
import math
import os
import struct
import wave

RATE = 22050


def tone(freq, seconds, volume=0.5, attack=0.005, decay=None):
    """A sine with a short attack and an exponential (or linear) fade."""
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack) if attack > 0 else 1.0
        env *= math.exp(-t / decay) if decay else (1 - i / n)
        out.append(volume * env * math.sin(2 * math.pi * freq * t))
    return out


def write(name, samples):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name + ".wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


def main():
    # A button press: a bright, very short blip.
    write("click", tone(1800, 0.06, 0.6, attack=0.001, decay=0.012))
    # A counter step: lower and softer than the click.
    write("tick", tone(900, 0.04, 0.4, attack=0.001, decay=0.008))
    # A reward: a rising major arpeggio, C5 E5 G5 C6.
    jingle = []
    for freq in (523.25, 659.25, 783.99, 1046.5):
        jingle += tone(freq, 0.15, 0.45, attack=0.004, decay=0.09)
    jingle += tone(1046.5, 0.3, 0.35, attack=0.004, decay=0.12)
    write("jingle", jingle)


if __name__ == "__main__":
    main()
