#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Reopens an LV2 project of Brinmoor Assistant in Ardour 7's GUI (Xvfb, openbox, Dummy backend)
# after the processor itself changed key, scale and tempo, and checks that it comes back in them:
#   a) IMPORTAR .MID of a phrase in Mi Mayor at 96 BPM (made here with mido), GENERAR, GUARDAR .MID
#      of proposal 1, save, quit;
#   b) the saved session holds key 4, scale 0, tempo 96 for the plug-in's ports; reopened, the
#      editor shows the key, scale and tempo buttons as before the quit (screen regions compared
#      pixel for pixel, and both unlike the defaults' picture), and GUARDAR .MID of proposal 1
#      writes the same bytes as before;
#   c) the same after GRABAR MIDI of a phrase in Fa Mayor played on Ardour's virtual keyboard (the
#      tempo is the session's 120 BPM);
#   d) Ardour's output has no "patch:Set for unknown property" line once the editor has opened.
# Not part of CI (Ardour is large; a run takes a few minutes). Exit code 0 only when every check
# passes. Build the LV2 bundle first (cmake --preset default; cmake --build build --target
# Brinmoor-Assistant-lv2), then:
#   scripts/ardour-lv2-key-check.sh [BUNDLE.lv2] [WORK_DIR] [import|record]
# Ardour runs with a private HOME inside WORK_DIR, so the user's own settings stay untouched;
# WORK_DIR keeps the sessions, the exported files, the screenshots and Ardour's log.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bundle="$(realpath "${1:-$here/../build/bin/Brinmoor-Assistant.lv2}")"
work="$(realpath -m "${2:-$(mktemp -d /tmp/ardour-lv2-key-check.XXXXXX)}")"
bash "$here/install-deps.sh" manual/ardour.txt
command -v ardour >/dev/null || { echo "ardour missing (Debian package ardour)"; exit 1; }
[ -f "$bundle/manifest.ttl" ] || { echo "no LV2 bundle at $bundle"; exit 1; }

# shellcheck source=ardour/gui-home.sh
source "$here/ardour/gui-home.sh"
ardour_private_home "$work"
export LV2_PATH="$work/lv2"
rm -rf "$work/import" "$work/record" "$work/lv2" "$XDG_CONFIG_HOME" "$HOME/Music"
mkdir -p "$LV2_PATH" "$XDG_CONFIG_HOME/ardour7" "$HOME/Music"
# A copy: a rebuild during the run does not change the plug-in under test.
cp -r "$bundle" "$LV2_PATH/"
echo "Bundle: $bundle; work folder: $work"

ardour_gui_config
for kind in import record; do
  rm -rf "$work/$kind"
  timeout 300 ardour7-lua "$here/ardour/lv2-key-build-session.lua" "$work/$kind" check >"$work/build-$kind.log" 2>&1 &&
    grep -q LUA-OK "$work/build-$kind.log" || { echo "the $kind session was not built:"; tail "$work/build-$kind.log"; exit 1; }
done
# Debian's Python: python3-mido and python3-pil are Debian packages.
exec /usr/bin/python3 "$here/ardour/lv2_key_check.py" "$work" "${@:3}"
