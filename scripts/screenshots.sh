#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Remakes the guide's pictures of the editor (docs/images/editor.png at the default 900 x 650 and
# docs/images/editor-2x.png at twice that): builds the editor's window test host (build/), opens
# the real editor under Xvfb with Mesa's software OpenGL, loads the example phrase and takes the
# pictures (scripts/screenshots.py says how). Run it again after changing what the editor draws.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

cmake --preset ci >/dev/null
cmake --build build -j "$(nproc)" --target editor-window-host
work="$(mktemp -d "$root/build/screenshots.XXXXXX")"
trap 'rm -rf "$work"' EXIT
LIBGL_ALWAYS_SOFTWARE=1 /usr/bin/python3 scripts/screenshots.py --host build/bin/editor-window-host \
  --phrase examples/example-phrase.mid --work "$work" --out docs/images
