#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Drags a proposal from Brinmoor Assistant's window onto tracks of Ardour 7's GUI, under Xvfb with
# the Dummy backend: onto a MIDI track (a region) and onto the empty canvas (a new track), then
# reads the saved session and compares the notes Ardour keeps with the dragged file's.
# Not part of CI (it needs Ardour and takes a minute or two).
# Usage: scripts/ardour-drag-check.sh [BUNDLE.vst3] [WORK_DIR]
# Ardour runs with a private HOME inside WORK_DIR, so the user's own settings stay untouched.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bundle="$(realpath "${1:-$here/../build/bin/Brinmoor-Assistant.vst3}")"
work="$(realpath -m "${2:-$(mktemp -d /tmp/ardour-drag-check.XXXXXX)}")"
lua="$here/ardour"
bash "$here/install-deps.sh" manual/ardour.txt
command -v ardour >/dev/null || { echo "ardour missing (Debian package ardour)"; exit 1; }
[ -d "$bundle" ] || { echo "no VST3 bundle at $bundle"; exit 1; }

# shellcheck source=ardour/gui-home.sh
source "$lua/gui-home.sh"
ardour_private_home "$work"
export BRINMOOR_VST3_DIR="$work/home/.vst3"
rm -rf "$work/session" "$BRINMOOR_VST3_DIR" "$XDG_CONFIG_HOME/ardour7"
mkdir -p "$BRINMOOR_VST3_DIR" "$XDG_CONFIG_HOME/ardour7"
cp -r "$bundle" "$BRINMOOR_VST3_DIR/"
# Ardour trusts its scan cache only for a module strictly older than the cache.
find "$BRINMOOR_VST3_DIR" -exec touch -h -d '2 days ago' {} +
echo "Bundle: $bundle; work folder: $work"

(
  export LD_LIBRARY_PATH=/usr/lib/ardour7 ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 \
    ARDOUR_DLL_PATH=/usr/lib/ardour7
  /usr/lib/ardour7/ardour-vst3-scanner -f -q "$BRINMOOR_VST3_DIR/$(basename "$bundle")"
) >"$work/scan.log" 2>&1 || { echo "the VST3 scanner failed:"; tail "$work/scan.log"; exit 1; }
timeout 300 ardour7-lua "$lua/drag-build-session.lua" "$work/session" check "$lua" >"$work/build.log" 2>&1 ||
  { echo "session not built"; tail "$work/build.log"; exit 1; }
python3 "$lua/vst3-inject-phrase.py" "$work/session/check.ardour" || exit 1

ardour_gui_config
exec python3 "$lua/drag_check.py" "$work"
