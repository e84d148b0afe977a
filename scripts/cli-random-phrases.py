#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Seeded random phrases and settings for comparing two builds of `brinmoor propose`.

Writes GROUPS folders under OUT (g00, g01, ...), each holding PER_GROUP Standard MIDI Files, and
OUT/settings.txt with one line per folder: the folder's name, then the propose options used for
every phrase in it. Played loosely (off the grid, overlapping, odd resolutions, meters and tempos)
so that quantize, swing, length and chords all have work to do. The same seed gives the same files.

usage: cli-random-phrases.py OUT [--seed N] [--groups G] [--per-group P]
"""

import argparse
import os
import random
import struct


def var_length(value):
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(groups)


def smf(rng, notes, division, tempo, numerator, denominator_power):
    """A format 0 or format 1 file; notes are (start tick, length ticks, pitch, velocity, channel)."""
    events = []  # (tick, order, bytes): note-offs before note-ons at the same tick
    for start, length, pitch, velocity, channel in notes:
        events.append((start, 1, bytes([0x90 | channel, pitch, velocity])))
        events.append((start + length, 0, bytes([0x80 | channel, pitch, 0])))
    events.sort(key=lambda e: (e[0], e[1]))
    meta = struct.pack(">I", int(60000000 / tempo))[1:]
    conductor = b"\x00\xff\x51\x03" + meta + bytes([0, 0xFF, 0x58, 4, numerator, denominator_power, 24, 8])
    body, now = b"", 0
    for tick, _, data in events:
        body += var_length(tick - now) + data
        now = tick
    end = b"\x00\xff\x2f\x00"

    def chunk(data):
        return b"MTrk" + struct.pack(">I", len(data)) + data

    if rng.random() < 0.5:
        return b"MThd" + struct.pack(">IHHH", 6, 0, 1, division) + chunk(conductor + body + end)
    return b"MThd" + struct.pack(">IHHH", 6, 1, 2, division) + chunk(conductor + end) + chunk(body + end)


def phrase(rng):
    division = rng.choice([24, 96, 120, 192, 384, 480, 960, 1000])
    numerator, denominator_power = rng.choice([(4, 2), (3, 2), (6, 3), (5, 2), (7, 3), (2, 1), (12, 3)])
    tempo = rng.uniform(40, 220)
    tonic = rng.randrange(12)
    scale = rng.choice([[0, 2, 4, 5, 7, 9, 11], [0, 2, 3, 5, 7, 8, 10], [0, 3, 5, 7, 10]])
    notes, beat = [], 0.0
    for _ in range(rng.randint(8, 60)):
        beat += rng.choice([0, 0.25, 0.5, 0.5, 1, 1, 1.5, 2]) + rng.gauss(0, 0.04)
        beat = max(beat, 0.0)
        if beat > 120:
            break
        pitch = 48 + tonic + rng.choice(scale) + 12 * rng.randrange(3)
        if rng.random() < 0.15:
            pitch += 1  # outside the key
        start = int(round(beat * division))
        length = max(1, int(round(rng.choice([0.1, 0.25, 0.5, 0.9, 1, 1.5, 3]) * division * rng.uniform(0.8, 1.2))))
        channel = rng.choice([0, 0, 0, 1, 2, 9]) if rng.random() < 0.2 else 0
        notes.append((start, length, min(pitch, 127), rng.randint(1, 127), channel))
    if all(n[4] == 9 for n in notes):
        notes[0] = notes[0][:4] + (0,)
    return smf(rng, notes, division, tempo, numerator, denominator_power)


def settings(rng):
    options = []
    if rng.random() < 0.5:
        options += ["--key", str(rng.randrange(12)), "--scale", str(rng.randrange(4))]
    for name, low, high in [("correct", 0, 100), ("quantize", 0, 100), ("swing", 0, 60), ("length", 25, 175),
                            ("preserve", 0, 100)]:
        if rng.random() < 0.7:
            value = rng.uniform(low, high)
            options += ["--" + name, ("%.3f" % value) if rng.random() < 0.3 else str(int(value))]
    options += ["--style", str(rng.randrange(4)), "--seed", str(rng.randrange(10000))]
    if rng.random() < 0.6:
        options.append("--chords")
    if rng.random() < 0.3:
        options += ["--tempo", "%.2f" % rng.uniform(30, 240)]
    if rng.random() < 0.3:
        options += ["--lock", ",".join(str(i) for i in sorted(rng.sample(range(8), rng.randint(1, 3))))]
    if rng.random() < 0.2:
        options += ["--mode", rng.choice(["melody", "chords"])]
    return options


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--seed", type=int, default=17)
    parser.add_argument("--groups", type=int, default=20)
    parser.add_argument("--per-group", type=int, default=16)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    lines = []
    for g in range(args.groups):
        folder = os.path.join(args.out, "g%02d" % g)
        os.makedirs(folder, exist_ok=True)
        for p in range(args.per_group):
            with open(os.path.join(folder, "p%02d.mid" % p), "wb") as f:
                f.write(phrase(rng))
        lines.append(" ".join(["g%02d" % g] + settings(rng)))
    with open(os.path.join(args.out, "settings.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
