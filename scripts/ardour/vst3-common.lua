-- SPDX-License-Identifier: ISC
-- Shared by the VST3 checks in Ardour (ardour7-lua, headless, Dummy backend): the engine, and the
-- plug-in's parameters found by the names Ardour shows.

-- The folder holding the bundle under test comes in BRINMOOR_VST3_DIR.
function start_dummy_engine ()
	local config = ARDOUR.config ()
	config:set_hide_dummy_backend (false)
	config:set_plugin_path_vst3 (assert (os.getenv ("BRINMOOR_VST3_DIR"), "BRINMOOR_VST3_DIR not set"))
	assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no Dummy backend")
end

-- The instrument on the session's only MIDI track.
function assistant_insert ()
	for r in Session:get_routes ():iter () do
		local proc = r:nth_plugin (0)
		if not proc:isnil () and proc:display_name () == "Brinmoor Assistant" then
			return r, proc
		end
	end
	error ("no track with Brinmoor Assistant")
end

-- Ardour's parameter number of the plug-in parameter with that name.
function parameter_number (proc, name)
	local plugin = proc:to_insert ():plugin (0)
	for i = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_label (i) == name then
			return i
		end
	end
	error ("no parameter " .. name)
end

function automation_control (proc, number)
	return proc:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, number), false)
end

-- The lanes the check draws, in seconds and plain values: "Escucha" (level, dB) steps between
-- -36 and 0 dB every second; "Sonido" (sound) is "Piano guia" for two seconds, then "Seno suave".
LANES = {
	{ name = "Escucha", points = { { 0.0, -36 }, { 0.99, -36 }, { 1.0, 0 }, { 1.99, 0 }, { 2.0, -36 }, { 2.99, -36 }, { 3.0, 0 }, { 4.0, 0 } } },
	{ name = "Sonido", points = { { 0.0, 0 }, { 1.99, 0 }, { 2.0, 2 }, { 4.0, 2 } } },
	-- the preview of the phrase runs all along ("Escuchar"); the plug-in stops it when activated
	{ name = "Escuchar", points = { { 0.0, 1 }, { 4.0, 1 } } },
}

-- The VST3 class id Ardour indexes the plug-in under.
function plugin_id ()
	for p in ARDOUR.LuaAPI.list_plugins ():iter () do
		if p.name == "Brinmoor Assistant" and p.type == ARDOUR.PluginType.VST3 then
			return p.unique_id
		end
	end
	error ("Ardour does not know the VST3 plug-in (scan it first)")
end
