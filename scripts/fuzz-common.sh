# SPDX-License-Identifier: ISC
# Shared by scripts/test-stages/30-fuzz-short.sh and scripts/fuzz-long.sh: the fuzz build and the
# list of fuzzers. Source it from the repository root.

# name | committed seed folder | longest input | seconds one input may take (wall time, generous:
# on a busy machine a fuzzer at low priority can wait seconds for a core)
BRINMOOR_FUZZERS=(
  "fuzz_midi_parse|tests/formats/corpus|65536|30"
  "fuzz_midi_excerpt|build-fuzz/seeds/excerpt|65536|30"
  "fuzz_notes_text|fuzz/formats/corpus-notes|65536|30"
  "fuzz_locks_text|fuzz/formats/corpus-locks|16384|30"
  "fuzz_editor_texts|fuzz/editor/corpus|8192|30"
  "fuzz_host_boundary|fuzz/processor/corpus|4096|120"
  "fuzz_clap_state|fuzz/hosts/corpus-clap|16384|60"
  "fuzz_vst3_state|fuzz/hosts/corpus-vst3|16384|60"
  "fuzz_lv2_state|fuzz/hosts/corpus-lv2|4096|60"
)

# The fuzz build: clang, ASan + UBSan, the plug-in without its window, no tests or benchmarks.
brinmoor_build_fuzzers() {
  cmake --preset fuzz >/dev/null
  cmake --build build-fuzz -j "$(nproc)" --target fuzzers
  # brinmoor excerpt's input is a bar range (first bar 1, eight bars, every track) in front of a
  # MIDI file: its seeds are the MIDI corpus behind that range.
  mkdir -p build-fuzz/seeds/excerpt
  for f in tests/formats/corpus/*.mid; do
    { printf '\000\007\000'; cat "$f"; } >"build-fuzz/seeds/excerpt/seed-$(basename "$f")"
  done
}

# brinmoor_run_fuzzer ENTRY SECONDS LOG: one fuzzer for a fixed time, seeded with its committed
# corpus; new inputs go to build-fuzz/corpus/NAME, crashes to build-fuzz/crashes/NAME-*. Paths
# are absolute: the fuzzers that reach the file system work inside a folder of their own.
brinmoor_run_fuzzer() {
  local name seeds maxlen timeout root
  IFS='|' read -r name seeds maxlen timeout <<<"$1"
  root="$(pwd)"
  mkdir -p "$root/build-fuzz/corpus/$name" "$root/build-fuzz/crashes"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$root/build-fuzz/fuzz/$name" -max_total_time="$2" -timeout="$timeout" -rss_limit_mb=2048 \
    -max_len="$maxlen" -print_final_stats=1 -artifact_prefix="$root/build-fuzz/crashes/$name-" \
    "$root/build-fuzz/corpus/$name" "$root/$seeds" >"$3" 2>&1
}

# One line per finished run: executions, coverage, features and the run time, from libFuzzer's log.
brinmoor_fuzz_summary() {
  local name="$1" log="$2"
  local execs cov ft secs
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  secs=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | tail -1 | awk '{print $5}')
  echo "$name: ${execs:-?} executions in ${secs:-?} s, cov ${cov:-?}, ft ${ft:-?}"
}
