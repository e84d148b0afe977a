-- SPDX-License-Identifier: ISC
-- Chooses each of the plug-in's four programs from Ardour's preset list, as its program menu does,
-- and prints the style each one leaves. A program that never returns hangs here; the calling
-- script's timeout reports it. Arguments: session folder, session name, script dir.
local folder, name, dir = arg[1], arg[2], arg[3]
dofile (dir .. "/vst3-common.lua")
start_dummy_engine ()
assert (load_session (folder, name), "could not load the session")
local route, proc = assistant_insert ()
local plugin = proc:to_insert ():plugin (0)
local style = parameter_number (proc, "Intencion")
for _, label in ipairs ({ "Tensa", "Ritmica", "Sencilla", "Suave" }) do
	local preset = plugin:preset_by_label (label)
	assert (preset, "Ardour lists no program " .. label)
	io.write (string.format ("program %s: ", label))
	io.flush ()
	plugin:load_preset (preset)
	-- the plug-in reports the new style with its next processed block
	ARDOUR.LuaAPI.usleep (300000)
	print (string.format ("returned, style %g", automation_control (proc, style):get_value ()))
end
close_session ()
