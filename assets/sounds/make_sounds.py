#!/usr/bin/env python3
"""Writes the game's sound clips (click, tick, jingle, typing, explosion, hurt, and four short music loops) as
16-bit mono WAV files.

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


def note(name):
    """Frequency of a note name such as "C4", "F#3" or "Bb4"."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]]
    rest = name[1:]
    if rest[0] == "#":
        semis, rest = semis + 1, rest[1:]
    elif rest[0] == "b":
        semis, rest = semis - 1, rest[1:]
    return 440.0 * 2 ** ((semis + 12 * (int(rest) - 4)) / 12)


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


def melody(notes, beat, volume, decay):
    """A line of notes, one per beat ("-" rests), each a plucked sine."""
    out = []
    for name in notes:
        if name == "-":
            out += [0.0] * int(RATE * beat)
        else:
            out += tone(note(name), beat, volume, attack=0.01, decay=decay)
    return out


def loop(lead, bass, beat, lead_volume=0.22, bass_volume=0.18):
    """A music loop: a lead over a bass line, both repeated to the same length."""
    top = melody(lead, beat, lead_volume, beat * 0.6)
    low = melody(bass, beat * 2, bass_volume, beat * 1.2)
    return mix(top, low)


def rumble(seconds, volume, decay):
    """A blast: seeded noise through a falling low-pass, so it is the same on every run."""
    state, low, out = 12345, 0.0, []
    n = int(RATE * seconds)
    for i in range(n):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        white = state / 0x3FFFFFFF - 1
        t = i / RATE
        cut = 0.25 * math.exp(-t / (decay * 2)) + 0.02
        low += cut * (white - low)
        out.append(volume * math.exp(-t / decay) * min(1.0, t / 0.003) * low * 3)
    return out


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
    # A key of the typewriter: a short click with a little body, ticking while text types.
    typing = []
    for i in range(12):
        typing += tone(2400 if i % 3 else 1900, 0.03, 0.35, attack=0.001, decay=0.006)
        typing += [0.0] * int(RATE * 0.05)
    write("typing", typing)
    # A grenade going off: a noise burst with a low, fading rumble.
    write("explosion", mix(rumble(1.2, 0.9, 0.25), tone(55, 1.0, 0.35, attack=0.002, decay=0.3)))
    # The player hit by a foe: a short, low buzz falling under a thud.
    write("hurt", mix(rumble(0.25, 0.7, 0.06), tone(140, 0.25, 0.45, attack=0.002, decay=0.07)))
    # Music loops, each a few bars that repeat seamlessly (they end on silence).
    write("menu_music", loop(["C5", "E5", "G5", "E5", "A4", "C5", "E5", "C5", "F4", "A4", "C5", "A4", "G4", "B4", "D5", "-"],
                             ["C3", "A2", "F2", "G2"] * 2, 0.3))
    write("cutscene_music", loop(["A4", "-", "C5", "B4", "A4", "-", "E4", "-", "F4", "-", "A4", "G4", "E4", "-", "-", "-"],
                                 ["A2", "F2", "D2", "E2"] * 2, 0.42, lead_volume=0.2))
    write("gameplay_music_1", loop(["E5", "D5", "C5", "D5", "E5", "E5", "E5", "-", "D5", "D5", "D5", "-", "E5", "G5", "G5", "-"],
                                   ["C3", "G2", "A2", "F2"] * 2, 0.25))
    write("gameplay_music_2", loop(["G4", "A4", "B4", "D5", "B4", "A4", "G4", "-", "E4", "G4", "A4", "B4", "A4", "G4", "E4", "-"],
                                   ["G2", "E2", "C3", "D3"] * 2, 0.27))


if __name__ == "__main__":
    main()
