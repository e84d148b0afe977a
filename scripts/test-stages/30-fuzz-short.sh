#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# A short, bounded run of every libFuzzer target under ASan+UBSan (clang), one after another, each
# seeded with its committed corpus: BRINMOOR_FUZZ_SECONDS (default 240) shared evenly. Any crash,
# leak, hang, sanitizer report or broken invariant fails the stage and keeps the input in
# build-fuzz/crashes. Longer runs: scripts/fuzz-long.sh.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../stage-trap.sh"
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source scripts/fuzz-common.sh
total="${BRINMOOR_FUZZ_SECONDS:-240}"
each=$((total / ${#BRINMOOR_FUZZERS[@]}))
((each > 0)) || each=1
brinmoor_build_fuzzers
mkdir -p build-fuzz/logs
failed=0
for entry in "${BRINMOOR_FUZZERS[@]}"; do
  name="${entry%%|*}"
  log="build-fuzz/logs/$name-short.log"
  if brinmoor_run_fuzzer "$entry" "$each" "$log"; then
    brinmoor_fuzz_summary "$name" "$log"
  else
    echo "$name FAILED; its log:" >&2
    tail -n 60 "$log" >&2
    failed=1
  fi
done
exit "$failed"
