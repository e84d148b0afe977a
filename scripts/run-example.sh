#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The product's main job on the example phrase, with what was just built: the suggested key and
# three proposals written as .mid files.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
out="${BRINMOOR_EXAMPLE_OUT:-$root/build/example-proposals}"
build/bin/brinmoor analyze examples/example-phrase.mid
build/bin/brinmoor propose examples/example-phrase.mid --out "$out" --chords
echo "Proposals written to $out"
