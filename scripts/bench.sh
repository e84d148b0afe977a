#!/usr/bin/env bash
# Builds (Release) and runs every benchmark; extra arguments go to each benchmark program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINMOOR_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target benchmarks
for b in build-bench/bench/*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
