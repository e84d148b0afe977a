#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite through ctest.
# Extra stages (sanitizer builds, short fuzzing runs, ...) live in scripts/test-stages/*.sh and
# run first; the main ctest run comes last so its summary closes the output.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh || exit 1

status=0
failed=()
for stage in scripts/test-stages/*.sh; do
  [ -e "$stage" ] || continue
  echo "== Stage $(basename "$stage")"
  if ! bash "$stage"; then
    status=1
    failed+=("$(basename "$stage")")
  fi
done

echo "== Build and test (RelWithDebInfo)"
if cmake -S . -B build -G Ninja -DBRINMOOR_WERROR=ON >/dev/null && cmake --build build -j "$(nproc)"; then
  (cd build && ctest --output-on-failure -j "$(nproc)" --timeout 900) || status=1
else
  echo "Build failed"
  status=1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed stages: ${failed[*]}"
fi
exit $status
