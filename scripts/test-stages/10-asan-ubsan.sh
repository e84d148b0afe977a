#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The unit tests (ctest label "unit") under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../stage-trap.sh"
# Test deadlines stretched (tests/support/Waiting.h): ASan and UBSan make the worker about three times slower.
export BRINMOOR_TEST_TIME_SCALE="${BRINMOOR_TEST_TIME_SCALE:-3}"
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
cmake --preset asan-ubsan >/dev/null
cmake --build build-asan -j "$(nproc)"
cd build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$(nproc)" -L unit --timeout 900
