#!/usr/bin/env bash
# The product's main job on the example phrase, with what was just built.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
echo "== A host's view of the built CLAP plug-in"
build/tools/hosts/clap-host --describe build/bin/Brinmoor-Assistant.clap
