#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Writes example-phrase.mid: a four-bar melody that starts and ends on A, played a little loosely
(notes slightly off the grid, one chromatic passing note), as a keyboard player would record it.
Its notes fit both A minor and C major; the assistant suggests C major, as ties go to major.
Format 1, 480 ticks per quarter note, 96 BPM, 4/4."""
import struct, pathlib

PPQ = 480
# (start in beats, length in beats, pitch, velocity)
MELODY = [
    (0.00, 0.95, 69, 92), (1.04, 0.45, 72, 80), (1.52, 0.50, 76, 84), (2.02, 0.90, 74, 78),
    (3.05, 0.85, 72, 70), (4.00, 1.40, 71, 88), (5.55, 0.45, 72, 76), (6.02, 0.50, 74, 80),
    (6.51, 0.47, 75, 66), (7.00, 0.95, 76, 90), (8.03, 0.45, 77, 82), (8.50, 0.50, 76, 78),
    (9.02, 0.95, 74, 74), (10.00, 0.45, 72, 70), (10.49, 0.55, 71, 68), (11.02, 0.92, 72, 80),
    (12.00, 0.48, 69, 86), (12.52, 0.45, 71, 72), (13.01, 0.95, 72, 78), (14.03, 0.95, 64, 70),
    (15.00, 0.98, 69, 84),
]

def varlen(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.insert(0, 0x80 | (v & 0x7F))
        v >>= 7
    return bytes(out)

def track(events):
    data, last = b"", 0
    for tick, payload in sorted(events, key=lambda e: (e[0], e[1][0] & 0xF0 == 0x90)):
        data += varlen(tick - last) + payload
        last = tick
    data += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data

tempo = track([(0, b"\xff\x51\x03" + (60_000_000 // 96).to_bytes(3, "big")),
               (0, b"\xff\x58\x04\x04\x02\x18\x08")])
notes = []
for start, length, pitch, vel in MELODY:
    on, off = round(start * PPQ), round((start + length) * PPQ)
    notes.append((on, bytes([0x90, pitch, vel])))
    notes.append((off, bytes([0x80, pitch, 0])))
header = b"MThd" + struct.pack(">IHHH", 6, 1, 2, PPQ)
out = pathlib.Path(__file__).with_name("example-phrase.mid")
out.write_bytes(header + tempo + track(notes))
print(out)
