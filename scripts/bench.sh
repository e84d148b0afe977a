#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Builds (Release) and runs every benchmark; extra arguments go to each benchmark program (for
# example --benchmark_repetitions=5). Ends with each budgeted figure beside its baseline.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build build-bench -j "$(nproc)" --target benchmarks
results=build-bench/results
rm -rf "$results" && mkdir -p "$results"
for b in build-bench/bench/*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_out="$results/$(basename "$b").json" --benchmark_out_format=json "$@"
done
python3 scripts/bench-summary.py "$results"/*.json
