#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The Windows modules, cross-built with mingw-w64 (build-windows-check): their exports and imports,
# then the portable tests (engine, formats, file layer with non-ASCII paths, processor, editor
# logic), the editor's file drag (OLE drag and drop onto a window of the test's own) and the
# modules themselves loaded as a Windows host loads them, as Windows programs under Wine in a
# prefix inside the build folder. About 10 minutes on 2 cores, most of it compiling.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../stage-trap.sh"
# Test deadlines stretched (tests/support/Waiting.h): the tests run as Windows programs under Wine.
export BRINMOOR_TEST_TIME_SCALE="${BRINMOOR_TEST_TIME_SCALE:-3}"
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=build-windows-check

cmake --preset windows-tests >/dev/null
cmake --build "$build" -j "$(nproc)"
bash scripts/check-windows-modules.sh "$build"

# Wine: no display, no Mono or Gecko installers, no debug chatter, its own prefix.
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$PWD/$build/wine-prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
if ! timeout 300 wineboot --init >"$build/wineboot.log" 2>&1; then
  echo "Wine could not set up its prefix in $WINEPREFIX within 5 minutes:"
  tail -n 20 "$build/wineboot.log"
  exit 1
fi
# The session wineboot started has no display; the tests start a fresh one under the virtual
# display, once the old one has gone (a test that reached it would find no display).
wineserver -k || true
wineserver -w || true
cd "$build"
# A virtual display lets the module test open the editor inside a host window; without one that
# case is skipped. -noreset: a server that resets when its last client leaves refuses a test that
# connects meanwhile.
display=()
if command -v xvfb-run >/dev/null; then display=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset"); fi
"${display[@]}" ctest --output-on-failure -j "$(nproc)" --timeout 300
# A skipped case would pass unseen; with a display the editor cases must really have opened, and
# the drags really have run.
if [ ${#display[@]} -gt 0 ] && grep -q 'SKIPPED \] \(WindowsModules\|WindowsFileDrag\)\.' Testing/Temporary/LastTest.log; then
  echo "A Windows test that needs the display skipped a case:"
  grep -B2 'SKIPPED \] \(WindowsModules\|WindowsFileDrag\)\.' Testing/Temporary/LastTest.log | head -20
  exit 1
fi

# brinmoor.exe against the Linux build: byte-identical proposals on the MIDI corpus and a few
# hundred seeded random phrases and settings. The Linux tool is built in the main run's folder
# with its options, so that run reuses it.
cd ..
cmake --preset ci >/dev/null
cmake --build build -j "$(nproc)" --target brinmoor
# A persistent wineserver spares each of the few dozen runs its start-up (the trap above ends it);
# the one the tests left is ended first, since a second cannot start beside it.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
wineserver -p
bash scripts/compare-cli-builds.sh build/bin/brinmoor "$build/cli-compare" wine "$PWD/$build/bin/brinmoor.exe"
