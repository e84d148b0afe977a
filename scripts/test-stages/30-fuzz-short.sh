#!/usr/bin/env bash
# A short, bounded libFuzzer run of the MIDI importer under ASan+UBSan (clang), seeded with the
# MIDI corpus. Any crash, leak, hang or read past the buffer fails the stage and keeps the input
# in build-fuzz/crashes. Longer runs: scripts/fuzz-long.sh.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
seconds="${BRINMOOR_FUZZ_SECONDS:-60}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRINMOOR_BUILD_FUZZERS=ON -DBRINMOOR_SANITIZE=address,undefined -DBRINMOOR_BUILD_PLUGIN=OFF \
  -DBRINMOOR_BUILD_TESTS=OFF -DBRINMOOR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_midi_parse
work="build-fuzz/corpus-midi"
mkdir -p "$work" build-fuzz/crashes
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build-fuzz/fuzz/fuzz_midi_parse -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix=build-fuzz/crashes/ \
  "$work" tests/formats/corpus

# `brinmoor excerpt`'s song reader and cut, 20 seconds, seeded with the same files behind a bar
# range (first bar 1, eight bars, every track).
cmake --build build-fuzz -j "$(nproc)" --target fuzz_midi_excerpt
excerpt_work="build-fuzz/corpus-excerpt"
mkdir -p "$excerpt_work"
for f in tests/formats/corpus/*.mid; do
  { printf '\000\007\000'; cat "$f"; } >"$excerpt_work/seed-$(basename "$f")"
done
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build-fuzz/fuzz/fuzz_midi_excerpt -max_total_time="${BRINMOOR_EXCERPT_FUZZ_SECONDS:-20}" -timeout=10 \
  -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix=build-fuzz/crashes/ "$excerpt_work"
