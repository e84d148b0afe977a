#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Reads the file a BRINMOOR_HOST_CALL_TRACE build writes (plugin/processor/HostCallTrace.h) and
tells, for each instance that restored a project, the host's call sequence and its delays.

A restore starts with the `notes` state that replaced the phrase (the restore machine leaves it in
ReceivingNotesLast). Saved settings are the generation parameters (key to seed, indices 0-9) whose
value changed; the delay that matters is from those notes to the last such setting.
"""

import statistics
import sys

GENERATION_PARAMETERS = 10  # key, scale, correct, quantize, swing, length, preserve, style, chords, seed
NAMES = ["key", "scale", "correct", "quantize", "swing", "length", "preserve", "style", "chords", "seed",
         "tempo", "sound", "level", "variation", "play", "loop", "record", "bypass"]
TAKES_SETTINGS = {"ReceivingNotesLast", "ReceivingLocksOnly", "Receiving", "SettlingNotesLast",
                  "SettlingLocksOnly", "Settling"}
KEEPS_SOURCE = {"ReceivingNotesLast", "ReceivingLocksOnly", "Receiving", "SettlingNotesLast",
                "SettlingLocksOnly", "OverdueNotesLast", "Overdue", "IdleNotesLast"}


class Entry:
    def __init__(self, fields):
        self.ns = int(fields[2])
        self.call = fields[3]
        self.after = fields[7]
        if self.call == "state":
            self.key, self.length, self.before = fields[4], int(fields[5]), fields[6]
        elif self.call == "destroyed":
            self.dropped = int(fields[4])
        else:
            self.index = int(fields[4])
            self.value = float(fields[5])
            self.changed = fields[6] == "1"


def read(path):
    """Instances in order of their first entry: {(pid, instance): [Entry]}."""
    instances = {}
    with open(path) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 8:
                instances.setdefault((fields[0], fields[1]), []).append(Entry(fields))
    return dict(sorted(instances.items(), key=lambda kv: kv[1][0].ns))


def restore_start(entries):
    for i, e in enumerate(entries):
        if e.call == "state" and e.key == "notes" and e.after == "ReceivingNotesLast":
            return i
    return None


def is_saved_setting(e):
    return e.call == "parameter" and e.index < GENERATION_PARAMETERS and e.changed


def token(e, t0):
    """One call in the words of tests/processor/RestoreMachineTest.cpp, with its time after the notes."""
    at = f"{(e.ns - t0) / 1e6:+.1f}ms"
    if e.call == "state":
        if e.key == "source":
            return f"{at} source[{'kept' if e.before in KEEPS_SOURCE else 'imported'}]"
        return f"{at} {e.key}" + ("" if e.key != "notes" or e.after == "ReceivingNotesLast" else "[same]")
    if e.call == "parameter":
        name = NAMES[e.index] if e.index < len(NAMES) else str(e.index)
        if not e.changed:
            return f"{at} {name}={e.value:g}[same]"
        if e.index >= GENERATION_PARAMETERS:
            return f"{at} {name}={e.value:g}"
        return f"{at} {name}={e.value:g}[{'joins' if e.after in TAKES_SETTINGS else 'USER'}]"
    if e.call == "restore-job-end":
        return f"{at} worker" if e.index else f"{at} worker[other job]"
    if e.call == "settle-time-passed":
        return f"{at} settled->{e.after}"
    if e.call == "destroyed":
        return f"{at} destroyed"
    return f"{at} {e.call}"


def collapse(tokens):
    """Repeats of the same calls in a row (a validator's activate, first-block, deactivate loops)
    written once with their count; times are those of the first repeat."""
    words = [t.split(" ", 1)[1] for t in tokens]
    out, i = [], 0
    while i < len(tokens):
        for width in (1, 2, 3, 4):
            group = words[i:i + width]
            n = 1
            while words[i + n * width:i + (n + 1) * width] == group:
                n += 1
            if n > 2 or (n == 2 and width == 1):
                out.append(("(" + ", ".join(tokens[i:i + width]) + f") x{n}") if width > 1
                           else f"{tokens[i]} x{n}")
                i += n * width
                break
        else:
            out.append(tokens[i])
            i += 1
    return out


def summarize(entries):
    """The restore of one instance: its tokens from creation on, the delays after the notes (ms) and
    the end state; None when the instance restored no notes."""
    start = restore_start(entries)
    if start is None:
        return None
    t0 = entries[start].ns
    after = entries[start:]
    saved = [e for e in after if is_saved_setting(e)]
    host_params = [e for e in after if e.call == "parameter"]
    ended = [e for e in after if e.call == "restore-job-end" and e.index]
    first_block = [e for e in after if e.call == "first-block"]
    ms = lambda e: (e.ns - t0) / 1e6 if e else None  # noqa: E731
    return {
        "tokens": collapse([token(e, t0) for e in entries if not (e.call == "parameter" and not e.changed)]),
        "unchanged": sum(1 for e in entries if e.call == "parameter" and not e.changed),
        "last_saved_setting": ms(saved[-1] if saved else None),
        "first_saved_setting": ms(saved[0] if saved else None),
        "last_parameter_call": ms(host_params[-1] if host_params else None),
        "worker": ms(ended[0] if ended else None),
        "first_block": ms(first_block[0] if first_block else None),
        "user_settings": sum(1 for e in saved if e.after not in TAKES_SETTINGS),
        "end": entries[-2].after if len(entries) > 1 else entries[-1].after,
    }


def figures(values):
    values = [v for v in values if v is not None]
    if not values:
        return "none"
    return (f"min {min(values):.1f} ms, median {statistics.median(values):.1f} ms, max {max(values):.1f} ms "
            f"(n={len(values)})")


def main():
    for path in sys.argv[1:]:
        for (pid, instance), entries in read(path).items():
            s = summarize(entries)
            if s:
                print(f"{path} pid {pid} instance {instance}: " + ", ".join(s["tokens"]))


if __name__ == "__main__":
    main()
