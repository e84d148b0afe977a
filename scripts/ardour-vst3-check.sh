#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The VST3 build in Ardour 7 (Debian's `ardour`, headless through ardour7-lua with the Dummy
# backend), as a user meets it:
#  1. a MIDI track with the plug-in, automation lanes for "Escucha" (level), "Sonido" (sound) and
#     "Escuchar" (preview on), each of which must switch to Play;
#  2. each of the four programs chosen from Ardour's preset list must return (a hang is reported
#     after 60 s) and leave its style in Ardour's control;
#  3. the session, with a phrase put into the plug-in's saved state, reopened: no "non-automatable"
#     line, the lanes still in Play with their points, and a four-second export whose level and
#     sound follow the lanes.
# Not part of CI (it needs Ardour). Usage: scripts/ardour-vst3-check.sh [BUNDLE.vst3] [WORK_DIR]
# Ardour runs with a private HOME inside WORK_DIR, so the user's own Ardour settings stay untouched.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bundle="$(realpath "${1:-$here/../build/bin/Brinmoor-Assistant.vst3}")"
work="$(realpath -m "${2:-$(mktemp -d /tmp/ardour-vst3-check.XXXXXX)}")"
lua="$here/ardour"
bash "$here/install-deps.sh" manual/ardour.txt
command -v ardour7-lua >/dev/null || { echo "ardour7-lua missing (Debian package ardour)"; exit 1; }
[ -d "$bundle" ] || { echo "no VST3 bundle at $bundle"; exit 1; }

export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config"
export BRINMOOR_VST3_DIR="$HOME/.vst3"
rm -rf "$work/session" "$BRINMOOR_VST3_DIR"
mkdir -p "$BRINMOOR_VST3_DIR"
cp -r "$bundle" "$BRINMOOR_VST3_DIR/"
echo "Bundle: $bundle; work folder: $work"

# Ardour lists a VST3 plug-in from its scanner's cache; the scanner needs Ardour's own paths.
(
  export LD_LIBRARY_PATH=/usr/lib/ardour7 ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 \
    ARDOUR_DLL_PATH=/usr/lib/ardour7
  /usr/lib/ardour7/ardour-vst3-scanner -f -q "$BRINMOOR_VST3_DIR/$(basename "$bundle")"
) >"$work/scan.log" 2>&1 || { echo "the VST3 scanner failed:"; tail "$work/scan.log"; exit 1; }

status=0
run() { # name, timeout, lua script, arguments...
  local name=$1 limit=$2 script=$3
  shift 3
  timeout "$limit" ardour7-lua "$lua/$script" "$@" >"$work/$name.log" 2>&1
}

echo "== 1. Session with automation lanes"
run build 300 vst3-build-session.lua "$work/session" check "$lua" || { echo "session not built"; tail "$work/build.log"; exit 1; }
grep -E '^(plugin parameters|lane )' "$work/build.log"
if grep '^lane ' "$work/build.log" | grep -qv 'automation state Play'; then
  echo "FAIL: a lane is not automatable"
  status=1
fi

echo "== 2. Programs"
run programs 60 vst3-programs.lua "$work/session" check "$lua"
rc=$?
grep '^program ' "$work/programs.log"
if [ $rc -eq 124 ]; then
  echo "FAIL: Ardour hung choosing a program"
  status=1
elif [ $rc -ne 0 ]; then
  echo "FAIL: the program check stopped ($rc)"
  tail -5 "$work/programs.log"
  status=1
fi

echo "== 3. Reopened with a phrase, exported"
python3 "$lua/vst3-inject-phrase.py" "$work/session/check.ardour" || exit 1
run render 300 vst3-render.lua "$work/session" check "$lua" lanes || { echo "FAIL: reopening or export failed"; tail "$work/render.log"; status=1; }
grep '^reloaded lane' "$work/render.log"
lines=$(grep -c 'non-automatable' "$work/render.log")
echo "\"non-automatable\" lines on reopening: $lines"
[ "$lines" -eq 0 ] || status=1
if grep '^reloaded lane' "$work/render.log" | grep -qv 'automation state Play'; then
  echo "FAIL: a lane did not survive the reload"
  status=1
fi
if [ -f "$work/session/lanes.wav" ]; then
  python3 "$lua/vst3-wav-follows-lanes.py" "$work/session/lanes.wav" || status=1
else
  echo "FAIL: no exported WAV"
  status=1
fi
echo "Logs in $work"
exit $status
