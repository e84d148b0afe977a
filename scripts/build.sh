#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Installs what is missing, builds every deliverable, installs the plug-ins into the user's
# plug-in folders (~/.vst3, ~/.clap, ~/.lv2) and runs the assistant on the example phrase.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

cmake --preset default >/dev/null
cmake --build build -j "$(nproc)"

mkdir -p "$HOME/.vst3" "$HOME/.clap" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Brinmoor-Assistant.vst3" "$HOME/.lv2/Brinmoor-Assistant.lv2"
cp -r build/bin/Brinmoor-Assistant.vst3 "$HOME/.vst3/"
cp build/bin/Brinmoor-Assistant.clap "$HOME/.clap/"
cp -r build/bin/Brinmoor-Assistant.lv2 "$HOME/.lv2/"
echo "Installed: ~/.vst3/Brinmoor-Assistant.vst3  ~/.clap/Brinmoor-Assistant.clap  ~/.lv2/Brinmoor-Assistant.lv2"
echo "Standalone: build/bin/Brinmoor-Assistant"

bash scripts/run-example.sh
