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

export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" BRINMOOR_VST3_DIR="$work/home/.vst3" LIBGL_ALWAYS_SOFTWARE=1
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

# No first-run wizard (".a7"), and the engine starts by itself on the Dummy backend.
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat >"$XDG_CONFIG_HOME/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
          sample-rate="48000" buffer-size="1024" n-periods="2" input-latency="0" output-latency="0"
          input-channels="0" output-channels="0" active="1" use-buffered-io="0" midi-option="" lru="1"/>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML
exec python3 "$lua/drag_check.py" "$work"
