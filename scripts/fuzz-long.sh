#!/usr/bin/env bash
# A long local libFuzzer run of the MIDI importer (default 30 minutes, one job per core), same
# build as the short CI stage. Usage: scripts/fuzz-long.sh [seconds]. New inputs stay in
# build-fuzz/corpus-midi; crashes in build-fuzz/crashes.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds="${1:-1800}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRINMOOR_BUILD_FUZZERS=ON -DBRINMOOR_SANITIZE=address,undefined -DBRINMOOR_BUILD_PLUGIN=OFF \
  -DBRINMOOR_BUILD_TESTS=OFF -DBRINMOOR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_midi_parse
mkdir -p build-fuzz/corpus-midi build-fuzz/crashes
cd build-fuzz # the per-job logs (fuzz-N.log) land here
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  fuzz/fuzz_midi_parse -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=4194304 -len_control=100 -print_final_stats=1 -artifact_prefix=crashes/ \
  -jobs="${BRINMOOR_FUZZ_JOBS:-$(nproc)}" -workers="${BRINMOOR_FUZZ_JOBS:-$(nproc)}" \
  corpus-midi ../tests/formats/corpus
