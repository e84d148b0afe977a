#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# A long local run of every libFuzzer target (default one hour each), same build as the short CI
# stage, BRINMOOR_FUZZ_JOBS fuzzers at a time (default: one per core). Usage:
#   scripts/fuzz-long.sh [seconds-per-fuzzer] [fuzzer-name ...]
# New inputs stay in build-fuzz/corpus/NAME, crashes in build-fuzz/crashes, logs in
# build-fuzz/logs/NAME-long.log; the last lines give each fuzzer's executions and coverage.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/fuzz-common.sh
seconds="${1:-3600}"
shift || true
jobs="${BRINMOOR_FUZZ_JOBS:-$(nproc)}"
brinmoor_build_fuzzers
mkdir -p build-fuzz/logs
selected=()
for entry in "${BRINMOOR_FUZZERS[@]}"; do
  name="${entry%%|*}"
  if (($# == 0)) || [[ " $* " == *" $name "* ]]; then selected+=("$entry"); fi
done
status=0
running=0
for entry in "${selected[@]}"; do
  name="${entry%%|*}"
  brinmoor_run_fuzzer "$entry" "$seconds" "build-fuzz/logs/$name-long.log" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while ((running > 0)); do
  wait -n || status=1
  running=$((running - 1))
done
for entry in "${selected[@]}"; do
  name="${entry%%|*}"
  brinmoor_fuzz_summary "$name" "build-fuzz/logs/$name-long.log"
done
ls build-fuzz/crashes 2>/dev/null | sed 's/^/finding: /' || true
exit "$status"
