#!/usr/bin/python3
# SPDX-License-Identifier: ISC
"""Checks the MIDI importer against python3-mido, an independent parser, on a corpus of files.

mido reads each file; the import rules (pairing first in first out, drums dropped, hanging notes,
tempo, meter, notices and limits) are applied here to mido's messages. The result must equal what
the importer's dump program prints for the same file: the same notes, tempo, meter and notices, or
the same refusal message.

Usage: compare_with_mido.py <dump program> <corpus folder>
"""
import bisect
import os
import subprocess
import sys

import mido

OTHER = "Solo notas: se omiten pedal, CC, bend, programas y SysEx. "
TEMPO_MAP = "Mapa de tempo reducido al primer tempo. "
DRUMS = "Bateria del canal 10 omitida. "
SKIPPED_TYPES = {"sysex", "control_change", "program_change", "pitchwheel", "aftertouch", "polytouch"}


class Refused(Exception):
    pass


def g(x):
    return "%.17g" % x


def expected_import(path):
    if os.path.getsize(path) > 4194304:
        raise Refused("MIDI demasiado grande (maximo 4 MB).")
    f = mido.MidiFile(path)
    ppq = f.ticks_per_beat
    if f.type > 1 or ppq == 0 or ppq & 0x8000 or not 1 <= len(f.tracks) <= 64:
        raise Refused("Admite MIDI tipo 0/1, hasta 64 pistas y tiempo PPQ (no SMPTE).")
    notes = []  # (start, length, pitch, velocity, channel), in completion order
    tempo, tempo_tick, tempo_count = 100.0, None, 0
    meter = (4, 4)
    other = drums = False

    def complete(key, on_tick, velocity, off_tick):
        nonlocal drums
        channel, pitch = divmod(key, 128)
        if channel == 9:
            drums = True
            return
        start = on_tick / ppq
        length = max((off_tick - on_tick) / ppq, 1 / ppq)
        if start + length > 256.0:
            raise Refused("Trabaja por frases de hasta 256 pulsos.")
        notes.append((start, length, pitch, velocity, channel))
        if len(notes) > 8192:
            raise Refused("Maximo 8192 notas por frase.")

    for track in f.tracks:
        tick = 0
        pending = {}
        for msg in track:
            tick += msg.time
            if tick > 512 * ppq:
                raise Refused("Pista demasiado larga.")
            if msg.type == "end_of_track":
                break
            if msg.type == "set_tempo":
                if msg.tempo == 0:
                    raise Refused("Tempo MIDI invalido.")
                if tempo_tick is None or tick < tempo_tick:
                    tempo, tempo_tick = 60000000.0 / msg.tempo, tick
                tempo_count += 1
            elif msg.type == "time_signature":
                num = msg.numerator if 1 <= msg.numerator <= 32 else 4
                den = msg.denominator if msg.denominator < 64 else 4
                meter = (num, den)
            elif msg.type in SKIPPED_TYPES:
                other = True
            elif msg.type == "note_on" and msg.velocity > 0:
                queue = pending.setdefault(msg.channel * 128 + msg.note, [])
                queue.append((tick, msg.velocity))
                if len(queue) > 128:
                    raise Refused("Demasiadas notas superpuestas.")
            elif msg.type in ("note_on", "note_off"):
                queue = pending.get(msg.channel * 128 + msg.note)
                if queue:
                    on_tick, velocity = queue.pop(0)
                    complete(msg.channel * 128 + msg.note, on_tick, velocity, tick)
        for key in sorted(pending):
            for on_tick, velocity in pending[key]:
                complete(key, on_tick, velocity, max(tick, on_tick + ppq // 4 + 1))
    if not notes:
        raise Refused("No hay notas melodicas. El canal 10 de bateria se omite.")
    notes.sort(key=lambda n: n[0])  # stable
    notice = (OTHER if other else "") + (TEMPO_MAP if tempo_count >= 2 else "") + (DRUMS if drums else "")
    lines = [f"tempo {g(tempo)}", f"meter {meter[0]}/{meter[1]}", f"notice {notice}"]
    lines += [f"note {g(s)} {g(l)} {p} {v} {c} {i}" for i, (s, l, p, v, c) in enumerate(notes)]
    return lines


def main():
    dump, folder = sys.argv[1], sys.argv[2]
    files = sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".mid"))
    if not files:
        print(f"no .mid files in {folder}")
        return 1
    out = subprocess.run([dump] + files, check=True, capture_output=True, text=True).stdout
    ours = {}
    current = None
    for line in out.splitlines():
        if line.startswith("file "):
            current = line[5:]
            ours[current] = []
        else:
            ours[current].append(line.rstrip("\n"))
    passed = failed = 0
    for path in files:
        name = os.path.basename(path)
        try:
            theirs = expected_import(path)
        except Refused as r:
            theirs = [f"error {r}"]
        got = [l.rstrip() for l in ours.get(name, [])]
        theirs = [l.rstrip() for l in theirs]
        if got == theirs:
            passed += 1
            summary = theirs[0] if theirs[0].startswith("error") else f"{len(theirs) - 3} notes"
            print(f"ok   {name}: {summary}")
        else:
            failed += 1
            print(f"FAIL {name}")
            for i in range(max(len(got), len(theirs))):
                a = got[i] if i < len(got) else "<none>"
                b = theirs[i] if i < len(theirs) else "<none>"
                if a != b:
                    print(f"  line {i}: importer {a!r} / mido {b!r}")
                    break
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
