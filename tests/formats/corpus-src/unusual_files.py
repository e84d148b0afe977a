#!/usr/bin/python3
# SPDX-License-Identifier: ISC
"""Writes unusual but valid Standard MIDI Files with python3-mido into the folder given.

Each file stresses one rule of the importer: running status, extreme divisions, overlapping notes
on one key, tempo maps spread over tracks, skipped events, hanging notes and the phrase limits.
"""
import sys

import mido
from mido import Message, MetaMessage, MidiFile, MidiTrack


def save(folder, name, tracks, ticks_per_beat=480, type=1):
    f = MidiFile(type=type, ticks_per_beat=ticks_per_beat)
    for events in tracks:
        t = MidiTrack()
        t.extend(events)
        f.tracks.append(t)
    f.save(f"{folder}/{name}.mid")


def scale_run(notes, step, channel=0, velocity=90):
    """A legato line: each note lasts `step` ticks; note-offs as note-on with velocity 0."""
    out = []
    for n in notes:
        out.append(Message("note_on", note=n, velocity=velocity, channel=channel, time=0))
        out.append(Message("note_on", note=n, velocity=0, channel=channel, time=step))
    return out


def main(folder):
    c_major = [60, 62, 64, 65, 67, 69, 71, 72]
    save(folder, "running-status-format0", [scale_run(c_major, 240)], type=0)
    save(folder, "division-1", [scale_run([60, 64, 67], 1)], ticks_per_beat=1)
    save(folder, "division-7", [scale_run([60, 64, 67, 72], 5)], ticks_per_beat=7)
    save(folder, "division-32767", [scale_run(c_major, 32767 // 3)], ticks_per_beat=32767)

    save(folder, "overlapping-same-key", [[
        Message("note_on", note=64, velocity=40, time=0),
        Message("note_on", note=64, velocity=80, time=240),
        Message("note_on", note=64, velocity=120, time=240),
        Message("note_off", note=64, velocity=64, time=240),
        Message("note_off", note=64, velocity=64, time=240),
        Message("note_off", note=64, velocity=64, time=240),
        Message("note_off", note=64, velocity=64, time=240),  # nothing left to end
    ]])

    save(folder, "tempo-map-across-tracks", [
        [MetaMessage("set_tempo", tempo=652174, time=960)] + scale_run([57, 60, 64], 480),
        [MetaMessage("set_tempo", tempo=428571, time=0), MetaMessage("set_tempo", tempo=500000, time=1920)],
        [MetaMessage("time_signature", numerator=6, denominator=8, time=0)] + scale_run([45, 52], 720, channel=1),
    ])

    save(folder, "skipped-events", [[
        Message("program_change", program=40, time=0),
        Message("control_change", control=64, value=127, time=0),
        Message("sysex", data=[0x7E, 0x7F, 0x09, 0x01], time=0),
        Message("note_on", note=67, velocity=100, time=0),
        Message("pitchwheel", pitch=2000, time=120),
        Message("aftertouch", value=50, time=120),
        Message("polytouch", note=67, value=30, time=120),
        Message("note_off", note=67, time=120),
        Message("control_change", control=64, value=0, time=0),
        MetaMessage("key_signature", key="Em", time=0),
        MetaMessage("text", text="brinmoor", time=0),
        MetaMessage("marker", text="A", time=0),
        MetaMessage("sequencer_specific", data=[0, 1, 2], time=0),
    ]])

    save(folder, "hanging-notes", [[
        Message("note_on", note=60, velocity=70, time=0),
        Message("note_on", note=55, velocity=70, time=0),
        Message("note_off", note=55, time=960),
        Message("note_on", note=72, velocity=70, time=480),
        MetaMessage("end_of_track", time=0),
    ]], ticks_per_beat=480)

    save(folder, "drums-only", [[
        Message("note_on", note=36, velocity=100, channel=9, time=0),
        Message("note_off", note=36, channel=9, time=240),
        Message("note_on", note=38, velocity=100, channel=9, time=0),
        Message("note_off", note=38, channel=9, time=240),
    ]])

    save(folder, "melody-and-drums", [
        scale_run([62, 65, 69], 480),
        [Message("note_on", note=42, velocity=80, channel=9, time=0),
         Message("note_off", note=42, channel=9, time=120)] * 8,
    ])

    def many(count):
        out = []
        for i in range(count):
            out.append(Message("note_on", note=48 + i % 24, velocity=64, time=1 if i else 0))
            out.append(Message("note_off", note=48 + i % 24, time=1))
        return out

    save(folder, "notes-8192", [many(8192)], ticks_per_beat=96)
    save(folder, "notes-8193", [many(8193)], ticks_per_beat=96)

    save(folder, "overlaps-129", [[Message("note_on", note=60, velocity=64, time=1) for _ in range(129)]])
    save(folder, "overlaps-128", [[Message("note_on", note=60, velocity=64, time=1) for _ in range(128)]
                                  + [Message("note_off", note=60, time=1) for _ in range(128)]])

    save(folder, "ends-on-beat-256", [[
        Message("note_on", note=60, velocity=64, time=255 * 480),
        Message("note_off", note=60, time=480),
    ]])
    save(folder, "track-of-513-quarters", [[
        Message("note_on", note=60, velocity=64, time=0),
        Message("note_off", note=60, time=480),
        MetaMessage("end_of_track", time=512 * 480),
    ]])

    save(folder, "sixty-four-tracks",
         [scale_run([36 + t], 60 + t, channel=t % 16 if t % 16 != 9 else 0) for t in range(64)])

    save(folder, "meters-last-wins", [
        [MetaMessage("time_signature", numerator=3, denominator=4, time=0)] + scale_run([60], 480),
        [MetaMessage("time_signature", numerator=12, denominator=128, time=0)],
        [MetaMessage("time_signature", numerator=5, denominator=16, time=0)],
    ])

    save(folder, "all-channels-and-edges", [[
        *[m for ch in range(16) if ch != 9 for m in scale_run([ch * 8], 30, channel=ch, velocity=1 + ch * 8)],
        Message("note_on", note=127, velocity=127, channel=15, time=0),
        Message("note_off", note=127, channel=15, time=0),  # zero ticks long
    ]])


if __name__ == "__main__":
    main(sys.argv[1])
