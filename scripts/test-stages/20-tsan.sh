#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The concurrency stress tests (ctest label "concurrency") under ThreadSanitizer. Only those test
# programs and the libraries they need are built here; each test runs for a bounded time.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../stage-trap.sh"
# Test deadlines stretched (tests/support/Waiting.h): TSan makes the worker five to ten times slower.
export BRINMOOR_TEST_TIME_SCALE="${BRINMOOR_TEST_TIME_SCALE:-5}"
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
cmake --preset tsan >/dev/null
cmake --build build-tsan -j "$(nproc)" --target brinmoor_concurrency_tests
cd build-tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --output-on-failure -L concurrency --timeout 300
