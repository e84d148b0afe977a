#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The CLAP module (build-validators-clap) through the field's own tools from ../shared/validators:
# clap-cpp-validator must pass every test but the tool's own known limits (its README), and
# clap-info must show the product version and the four programs as presets. A missing tool fails
# the stage; it is never skipped.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../stage-trap.sh"
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=build-validators-clap
source scripts/validators-dir.sh
tools="$(brinmoor_validators_dir "$PWD")/bin"

for tool in clap-cpp-validator clap-info; do
  if [ ! -x "$tools/$tool" ]; then
    echo "$tools/$tool is missing: the CLAP validation cannot run"
    exit 1
  fi
done

# The release configuration, in a folder of its own so the two validator stages can run alone.
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target Brinmoor-Assistant-clap
module="$build/bin/Brinmoor-Assistant.clap"
version="$(sed -n 's/^#define BRINMOOR_VERSION_STRING "\(.*\)"$/\1/p' "$build/generated/BrinmoorVersion.h")"

# The validator exits non-zero for the known limits too; its JSON is judged below.
timeout 600 "$tools/clap-cpp-validator" validate "$module" --json >"$build/clap-validator.json" || true
timeout 120 "$tools/clap-info" "$module" >"$build/clap-info.json"
timeout 120 "$tools/clap-info" "$module" --preset-discovery >"$build/clap-presets.json"
python3 scripts/check-clap-validation.py "$build/clap-validator.json" "$build/clap-info.json" \
  "$build/clap-presets.json" "$version"
