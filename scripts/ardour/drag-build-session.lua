-- SPDX-License-Identifier: ISC
-- Builds the drag check's session: a MIDI track "Asistente" with the VST3 build of Brinmoor
-- Assistant as its instrument and an empty MIDI track "Destino" to drop on. Arguments: session
-- folder, session name, script dir.
local folder, name, dir = arg[1], arg[2], arg[3]
dofile (dir .. "/vst3-common.lua")
start_dummy_engine ()
local s = create_session (folder, name, 48000)
assert (s, "could not create the session")
local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
local stereo = ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2)
local info = ARDOUR.LuaAPI.new_plugin_info (plugin_id (), ARDOUR.PluginType.VST3)
assert (not info:isnil (), "Ardour does not know the VST3 plug-in (scan it first)")
assert (Session:new_midi_track (midi, stereo, true, info, nil, nil, 1, "Asistente",
	ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):size () == 1, "no instrument track")
assert (Session:new_midi_track (midi, stereo, true, ARDOUR.PluginInfo (), nil, nil, 1, "Destino",
	ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):size () == 1, "no target track")
Session:save_state ("", false, false, false, false, false)
close_session ()
