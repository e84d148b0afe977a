#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Checks that an exported WAV follows the check session's lanes: "Escucha" at 0 dB in seconds
1-2 and 3-4 and at -36 dB in seconds 0-1 and 2-3; "Sonido" "Piano guia" in seconds 0-2 and
"Seno suave" in seconds 2-4. Prints what it measured; exits 1 when the audio does not follow.
Usage: vst3-wav-follows-lanes.py FILE.wav"""
import math
import struct
import sys
import wave


def seconds(path):
    with wave.open(path, "rb") as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        if width != 2:
            raise SystemExit("expected 16-bit samples")
        data = w.readframes(w.getnframes())
    left = struct.unpack(f"<{len(data) // 2}h", data)[::channels]
    # the middle half of each second, away from the lanes' steps and the level smoothing
    return [[s / 32768.0 for s in left[n * rate + rate // 4 : n * rate + 3 * rate // 4]] for n in range(4)]


def rms_db(x):
    return 10 * math.log10(max(sum(s * s for s in x) / len(x), 1e-20))


def overtones(x):
    """0 for a pure sine whatever its pitch, larger the more overtones sound with it: for a signal of
    energy E whose first and second differences have energies D1 and D2, E * D2 / D1^2 - 1 (each
    difference weighs a partial by its frequency squared, so equality holds for one partial only).
    Meaningful at 0 dB only: at -36 dB the export's shaped dither dominates it."""
    d1 = sum((x[i] - x[i - 1]) ** 2 for i in range(1, len(x)))
    d2 = sum((x[i] - 2 * x[i - 1] + x[i - 2]) ** 2 for i in range(2, len(x)))
    return sum(s * s for s in x) * d2 / max(d1 * d1, 1e-30) - 1


def main() -> int:
    secs = seconds(sys.argv[1])
    levels = [rms_db(s) for s in secs]
    tone = [overtones(s) for s in secs]
    for n in range(4):
        print(f"second {n}-{n + 1}: {levels[n]:6.1f} dB RMS, overtones {tone[n]:.3g}")
    ok = True
    if not (levels[1] - levels[0] > 20 and levels[3] - levels[2] > 20):
        print("FAIL: the level does not follow the Escucha lane (-36 dB / 0 dB)")
        ok = False
    if not (levels[1] > -40 and levels[3] > -40):
        print("FAIL: no sound at 0 dB")
        ok = False
    if not tone[3] < 0.5 * tone[1]:
        print("FAIL: the sound does not change from Piano guia to Seno suave with the Sonido lane")
        ok = False
    print("the WAV follows both lanes" if ok else "the WAV does NOT follow the lanes")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
