-- SPDX-License-Identifier: ISC
-- Builds the check session: a MIDI track with the VST3 build of Brinmoor Assistant as its
-- instrument, its preview looping, and automation lanes (LANES) in Play mode. Prints how each lane came out. Arguments: session folder, session name, script dir.
local folder, name, dir = arg[1], arg[2], arg[3]
dofile (dir .. "/vst3-common.lua")
start_dummy_engine ()
local s = create_session (folder, name, 48000)
assert (s, "could not create the session")

local info = ARDOUR.LuaAPI.new_plugin_info (plugin_id (), ARDOUR.PluginType.VST3)
assert (not info:isnil (), "Ardour does not know the VST3 plug-in (scan it first)")
local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
	true, info, nil, nil, 1, "Asistente", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
assert (tracks:size () == 1, "no track")
local route, proc = assistant_insert ()
-- the track plays into the master bus (Ardour connects new tracks only when its engine runs)
local master_in = Session:master_out ():input ()
for i = 0, 1 do
	local port = route:output ():audio (i)
	if not port:connected_to (master_in:audio (i):name ()) then
		route:output ():connect (port, master_in:audio (i):name (), nil)
	end
end
local plugin = proc:to_insert ():plugin (0)
print (string.format ("plugin parameters: %d", plugin:parameter_count ()))

ARDOUR.LuaAPI.set_processor_param (proc, parameter_number (proc, "Repetir"), 1)

local rate = Session:nominal_sample_rate ()
for _, lane in ipairs (LANES) do
	local number = parameter_number (proc, lane.name)
	local al, cl, pd = ARDOUR.LuaAPI.plugin_automation (proc, number)
	if al:isnil () then
		print (string.format ("lane %s: no automation list", lane.name))
	else
		for _, p in ipairs (lane.points) do
			cl:add (Temporal.timepos_t (math.floor (p[1] * rate)), p[2], false, false)
		end
		local control = automation_control (proc, number)
		control:set_automation_state (ARDOUR.AutoState.Play)
		print (string.format ("lane %s: parameter %d, %d points, automation state %s", lane.name, number,
			cl:size (), control:automation_state () == ARDOUR.AutoState.Play and "Play" or "Off"))
	end
end
Session:save_state ("", false, false, false, false, false)
close_session ()
