-- SPDX-License-Identifier: ISC
-- Reopens the check session, prints how its automation lanes came back, and exports the first
-- four seconds of the master bus to a WAV file. Arguments: session folder, session name, script
-- dir, WAV file base name.
local folder, name, dir, wav = arg[1], arg[2], arg[3], arg[4]
dofile (dir .. "/vst3-common.lua")
start_dummy_engine ()
assert (load_session (folder, name), "could not load the session")
local route, proc = assistant_insert ()
local rate = Session:nominal_sample_rate ()
for _, lane in ipairs (LANES) do
	local number = parameter_number (proc, lane.name)
	local control = automation_control (proc, number)
	local al, cl, pd = ARDOUR.LuaAPI.plugin_automation (proc, number)
	local values = {}
	for _, p in ipairs (lane.points) do
		table.insert (values, string.format ("%g", cl:eval (Temporal.timepos_t (math.floor (p[1] * rate)))))
	end
	print (string.format ("reloaded lane %s: automation state %s, values at its points %s", lane.name,
		control:automation_state () == ARDOUR.AutoState.Play and "Play" or "Off", table.concat (values, " ")))
end

-- the restore job rebuilds the phrase's proposals on the plug-in's worker thread
ARDOUR.LuaAPI.usleep (1000000)
local export = Session:simple_export ()
export:set_folder (folder)
export:set_name (wav)
export:set_range (0, 4 * rate)
export:set_preset ("75969a1c-3133-4694-864b-a1fa50e43348") -- "WAV @ session-rate", 16 bit
assert (export:check_outputs (), "nothing to export")
assert (export:run_export (), "export failed")
close_session ()
