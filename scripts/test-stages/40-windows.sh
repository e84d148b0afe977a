#!/usr/bin/env bash
# The Windows modules, cross-built with mingw-w64 (build-windows-check): their exports and imports,
# then the engine, formats and file-layer tests as Windows programs under Wine, headless, in a Wine
# prefix inside the build folder. About 6 minutes on 2 cores, most of it compiling.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=build-windows-check

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBRINMOOR_BUILD_BENCHMARKS=OFF -DBRINMOOR_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
bash scripts/check-windows-modules.sh "$build"

# Wine: no display, no Mono or Gecko installers, no debug chatter, its own prefix.
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$PWD/$build/wine-prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
if ! timeout 300 wineboot --init >/dev/null 2>&1; then
  echo "Wine could not set up its prefix in $WINEPREFIX within 5 minutes"
  exit 1
fi
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 300
