#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Installs what is missing and cross-builds the Windows modules (VST3 and CLAP for 64-bit Windows,
# with the editor) into build-win with Debian's mingw-w64, then checks their exports and imports.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

cmake --preset windows >/dev/null
cmake --build build-win -j "$(nproc)" --target brinmoor_plugins
bash scripts/check-windows-modules.sh build-win

echo "Windows modules:"
echo "  VST3: $root/build-win/bin/Brinmoor-Assistant.vst3  (copy the folder to C:\\Program Files\\Common Files\\VST3)"
echo "  CLAP: $root/build-win/bin/Brinmoor-Assistant.clap  (copy to C:\\Program Files\\Common Files\\CLAP)"
