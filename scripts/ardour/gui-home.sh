# SPDX-License-Identifier: ISC
# Sourced by the scripts that run Ardour 7's GUI under Xvfb: a private HOME inside the work folder,
# so the user's own settings stay untouched, and an Ardour configuration without the first-run
# wizard whose engine starts by itself on the Dummy backend.

# ardour_private_home WORK: exports HOME and the XDG folders inside WORK/home.
ardour_private_home() {
  export HOME="$1/home" XDG_CACHE_HOME="$1/home/.cache" XDG_CONFIG_HOME="$1/home/.config"
  export XDG_DATA_HOME="$1/home/.local/share" LIBGL_ALWAYS_SOFTWARE=1
}

# ardour_gui_config: writes the configuration into $XDG_CONFIG_HOME/ardour7 (".a7": no wizard).
ardour_gui_config() {
  mkdir -p "$XDG_CONFIG_HOME/ardour7"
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
}
