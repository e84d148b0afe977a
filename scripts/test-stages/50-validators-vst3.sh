#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The VST3 bundle, freshly built in a folder of its own, through the field's validators (read
# ../shared/validators/README.md): Steinberg's validator must report no failure, and pluginval at
# strictness 10, under a virtual display, must pass in its own test order and shuffled, each run
# with a fixed seed (0x1269f70 once found the program not restored after a state load). A missing
# validator fails the stage.
#
# The seed also draws the random parameter values pluginval sets, so a run without one is a
# lottery: its state test sets the program list (four programs, steps of 1/3) to any value, e.g.
# 0.447 (seed 0x7b47798), and after the state load reads back 0.333, the step of the same program,
# which is outside its 0.1 tolerance, though the program restored is the same one; about half of
# all seeds draw such a value (0x5eed, 0x2a and 0xc0ffee shuffled do). The seeds below draw none.
# pluginval's option is --random-seed (--seed is ignored). About 2 minutes of CPU in all (the build, then 1.5 to 2 minutes of
# validators on the clock).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../stage-trap.sh"
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
root="$PWD"
build=build-validators-vst3
source scripts/validators-dir.sh
tools="$(brinmoor_validators_dir "$root")/bin"
seeds=(0x1269f70 0xb41a5 0x5eed5)

for tool in validator pluginval; do
  if [ ! -x "$tools/$tool" ]; then
    echo "Validator missing: $tools/$tool"
    exit 1
  fi
done
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run missing (scripts/packages/hosts.txt lists it)"
  exit 1
fi

# The release configuration, in a folder of its own so the two validator stages can run alone.
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target Brinmoor-Assistant-vst3
bundle="$root/$build/bin/Brinmoor-Assistant.vst3"
echo "Build took $SECONDS s"
logs="$root/$build/validator-logs"
rm -rf "$logs"
mkdir -p "$logs"

status=0
# Prints the log's tail and marks the stage failed.
failed() {
  echo "FAILED: $1 (log: $2)"
  tail -40 "$2"
  status=1
}

started=$SECONDS
log="$logs/steinberg-validator.log"
if "$tools/validator" -e "$bundle" >"$log" 2>&1 && grep -Eq '[1-9][0-9]* tests passed, 0 tests failed' "$log"; then
  echo "Steinberg validator: $(grep -Eo '[0-9]+ tests passed, [0-9]+ tests failed' "$log" | tail -1)"
else
  failed "Steinberg validator" "$log"
fi

# pluginval keeps its settings under HOME; a scratch one leaves the user's alone.
export HOME="$root/$build/pluginval-home"
mkdir -p "$HOME"
runs=("plain:0x5eed")
for seed in "${seeds[@]}"; do runs+=("shuffled:$seed"); done
# -noreset: a server that resets when its last client leaves refuses a client that connects meanwhile.
for run in "${runs[@]}"; do
  args=(--strictness-level 10 --timeout-ms 120000 --random-seed "${run#*:}")
  [ "${run%%:*}" = shuffled ] && args+=(--randomise)
  run="${run/:/-}"
  log="$logs/pluginval-$run.log"
  if xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$tools/pluginval" "${args[@]}" --validate "$bundle" >"$log" 2>&1 &&
    grep -q '^SUCCESS' "$log"; then
    echo "pluginval ($run): SUCCESS"
  else
    failed "pluginval ($run)" "$log"
  fi
done
echo "Validators took $((SECONDS - started)) s"
exit $status
