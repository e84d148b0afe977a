-- SPDX-License-Identifier: ISC
-- Builds the LV2 key check's session: a MIDI track "Asistente" with the LV2 build of Brinmoor
-- Assistant as its instrument, as a user makes it in a new session,
-- its MIDI input connected to Ardour's virtual keyboard. Arguments: session folder,
-- session name. Ardour finds the bundle through LV2_PATH.
local folder, name = arg[1], arg[2]
local config = ARDOUR.config ()
config:set_hide_dummy_backend (false)
assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no Dummy backend")
local s = create_session (folder, name, 48000)
assert (s, "could not create the session")
local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
local stereo = ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2)
local info = ARDOUR.LuaAPI.new_plugin_info ("https://brinmoor.audio/plugins/assistant", ARDOUR.PluginType.LV2)
assert (not info:isnil (), "Ardour does not know the LV2 plug-in (LV2_PATH)")
assert (Session:new_midi_track (midi, stereo, true, info, nil, nil, 1, "Asistente",
	ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):size () == 1, "no instrument track")
-- The Dummy backend has no MIDI device: the track listens to Ardour's virtual keyboard.
local input = Session:route_by_name ("Asistente"):input ()
assert (input:connect (input:midi (0), "x-virtual-keyboard", nil) == 0, "the virtual keyboard is not connected")
Session:save_state ("", false, false, false, false, false)
close_session ()
print ("LUA-OK")
