#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Prints each budgeted figure beside its baseline from the same run, as a ratio.

Reads the JSON files the benchmark programs wrote (--benchmark_out); with repetitions the median
is used. Times are CPU times, which other load on the machine disturbs less than wall time.
"""
import json
import sys

# (what, figure, baseline); names as Google Benchmark prints them.
TIME_ROWS = [
    ("set from 8192 notes, chords on (built in place)",
     "BM_BuildProposalSetInPlace/notes:8192/chords:1", "BM_CopyProposalSetBaseline/8192"),
    ("set from 8192 notes, chords off (built in place)",
     "BM_BuildProposalSetInPlace/notes:8192/chords:0", "BM_CopyProposalSetBaseline/8192"),
    ("overlap worst case, chords on (built in place)",
     "BM_BuildProposalSetInPlaceOnePitchOverlap/notes:8192/chords:1", "BM_CopyProposalSetBaseline/8192"),
    ("chord-density worst case (built in place)",
     "BM_BuildProposalSetInPlaceChordDensity/notes:8192", "BM_CopyProposalSetBaseline/8192"),
    ("set from 8192 notes, chords on, fresh memory",
     "BM_BuildProposalSet/notes:8192/chords:1", "BM_CopyProposalSetBaseline/8192"),
    ("info + view texts, two 8192-note phrases", "BM_InfoAndViewText", "BM_SnprintfSameLines"),
    ("info + view texts, against copying their bytes", "BM_InfoAndViewText", "BM_CopySameBytes"),
]
GROWTH_ROWS = [
    ("set built in place, chords on", "BM_BuildProposalSetInPlace/notes:1/chords:1",
     "BM_BuildProposalSetInPlace/notes:8192/chords:1"),
    ("set built in place, chords off", "BM_BuildProposalSetInPlace/notes:1/chords:0",
     "BM_BuildProposalSetInPlace/notes:8192/chords:0"),
]
# (what, figure, baseline, budget in percent of a core or None)
CORE_ROWS = [
    ("process loop, 128 voices (64 live + 64 preview)", "BM_RunWorstCase", "BM_RunIdle", 0.8),
    ("guide synth alone, 64 voices, one 256-frame block", "BM_Synth<GuideSynth>/voices:64/sound:0",
     "BM_OutputLoopBaseline", None),
    ("guide synth alone, 64 voices, baseline loop (no AVX)", "BM_GuideSynthBaselineLoop",
     "BM_OutputLoopBaseline", None),
    ("literal synth formulas, 64 voices (for comparison)", "BM_Synth<test::LiteralGuideSynth>/voices:64/sound:0",
     "BM_OutputLoopBaseline", None),
]


def load(paths):
    runs = {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            name = b.get("run_name", b["name"])
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") == "median":
                    runs[name] = b
            else:
                runs.setdefault(name, b)
    return runs


def ms(b):
    factor = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["cpu_time"] * factor


def main():
    runs = load(sys.argv[1:])
    print("== Figures beside their baselines (same run; CPU time; medians when repeated)")
    for what, figure, baseline in TIME_ROWS:
        if figure in runs and baseline in runs:
            f, b = ms(runs[figure]), ms(runs[baseline])
            print(f"{what:52s} {f:9.3f} ms   baseline {b:9.3f} ms   ratio {f / b:6.3f}")
    for what, small, large in GROWTH_ROWS:
        if small in runs and large in runs:
            s, l = ms(runs[small]), ms(runs[large])
            print(f"{what + ', growth 1 -> 8192 notes':52s} {s:9.4f} ms -> {l:9.3f} ms   x{l / s:8.1f}")
    for what, figure, baseline, budget in CORE_ROWS:
        if figure in runs and baseline in runs:
            f = runs[figure].get("core_percent")
            b = runs[baseline].get("core_percent")
            if f is not None and b:
                verdict = ""
                if budget is not None:
                    verdict = f"   budget {budget:.1f} % {'met' if f <= budget else 'EXCEEDED'}"
                print(f"{what:52s} {f:9.3f} % of a core   {baseline} {b:7.3f} %   ratio {f / b:6.1f}{verdict}")
    sessions = {notes: runs.get(f"BM_SessionPeakMemory/notes:{notes}/iterations:1") for notes in (1, 8192)}
    for notes, memory in sessions.items():
        if not memory:
            continue
        print(f"{f'session of 10 rounds at {notes} note' + ('s' if notes > 1 else '') + ', peak resident':52s} "
              f"round 1 {memory['first_round_KiB']:.0f} KiB   later {memory['later_rounds_KiB']:.0f} KiB   "
              f"growth {memory['growth_after_first_KiB']:.0f} KiB   baseline {memory['baseline_KiB']:.0f} KiB")
        print(f"{'  resident at the end of a round (exact)':52s} "
              f"round 1 {memory['rest_after_first_KiB']:.0f} KiB   "
              f"growth after it {memory['rest_growth_after_first_KiB']:.0f} KiB")
    small, large = sessions[1], sessions[8192]
    if small and large:
        def above(m):
            return max(m["first_round_KiB"], m["later_rounds_KiB"]) - m["baseline_KiB"]
        print(f"{'session peak above its baseline, growth 1 -> 8192 notes':52s} "
              f"{above(small):9.0f} KiB -> {above(large):9.0f} KiB   x{above(large) / max(above(small), 1):8.1f}")


if __name__ == "__main__":
    main()
