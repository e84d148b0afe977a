#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Installs what is missing, builds everything and runs the whole test suite through ctest.
# Extra stages (sanitizer builds, short fuzzing runs, ...) live in scripts/test-stages/*.sh and
# run first; the main ctest run comes last so its summary closes the output. Each stage's output
# is also kept in build-logs/<stage>.log, and the end of a failed stage's log is printed again
# after the summary: a CI report that shows only the last lines still says why a stage failed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh || exit 1

logs="$root/build-logs"
mkdir -p "$logs"
status=0
failed=()
for stage in scripts/test-stages/*.sh; do
  [ -e "$stage" ] || continue
  name="$(basename "$stage" .sh)"
  echo "== Stage $name"
  if ! bash "$stage" 2>&1 | tee "$logs/$name.log"; then
    status=1
    failed+=("$name")
  fi
done

echo "== Build and test (RelWithDebInfo)"
if cmake --preset ci >/dev/null && cmake --build build -j "$(nproc)"; then
  (cd build && ctest --output-on-failure -j "$(nproc)" --timeout 900) || status=1
else
  echo "Build failed"
  status=1
fi
for name in "${failed[@]}"; do
  echo "== Stage $name: its lines that report a failure, then its last lines (whole: build-logs/$name.log)"
  grep -E 'Failure|FAILED|Failed|failed|error:|Error|\*\*\*|differ|SKIPPED' "$logs/$name.log" | tail -n 25
  echo "--"
  tail -n 15 "$logs/$name.log"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed stages: ${failed[*]}"
fi
exit $status
