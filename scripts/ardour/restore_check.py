#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Reopens Brinmoor Assistant projects in Ardour 7, headless (ardour7-lua, Dummy backend).

For the LV2 and the VST3 build: makes a project the way a user does (imports a phrase, sets
key 9, scale 2, preserve 40 and chords on, locks two notes; the proposals are rebuilt for them),
then reopens it again and again with the source file changed on disk in between, and checks each
time the notes, the locks, the key, and that the proposals come back ready (status 3) and up to
date (dirty 0). Last, a crafted project holding an `export` state must write nothing.

Ardour is driven through its Lua session interpreter; the plug-in's saved state is edited where
Ardour keeps it (LV2: the state.ttl of the plug-in's state folder; VST3: the chunk in the session
file), as a project file edited by hand or shared by someone else would be.
"""

import base64
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

LV2_URI = "https://brinmoor.audio/plugins/assistant"
VST3_UID = "2046504473616C6373616D4200000000"
SETTINGS = {"Tonalidad": 9.0, "Escala": 2.0, "Conservar idea": 40.0, "Completar acordes": 1.0}
SETTLE_SECONDS = 2.5

LUA_START = """
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
"""

LUA_REPORT = """
local function report(s)
  for r in s:get_routes():iter() do
    local proc = r:nth_plugin(0)
    if not proc:isnil() then
      local plugin = proc:to_insert():plugin(0)
      for i = 0, plugin:parameter_count() - 1 do
        local port, ok = plugin:nth_parameter(i, true)
        local _, pd = plugin:get_parameter_descriptor(port, ARDOUR.ParameterDescriptor())
        local value = ARDOUR.LuaAPI.get_plugin_insert_param(proc:to_insert(), i, true)
        print("PARAM\\t" .. pd[2].label .. "\\t" .. tostring(value))
      end
    end
  end
end
"""


def run_lua(script, env):
    with tempfile.NamedTemporaryFile("w", suffix=".lua", delete=False) as f:
        f.write(LUA_START + LUA_REPORT + script)
        path = f.name
    try:
        out = subprocess.run(["ardour7-lua", path], env=env, capture_output=True, text=True, timeout=300)
    finally:
        os.remove(path)
    params = {}
    for line in out.stdout.splitlines():
        if line.startswith("PARAM\t"):
            _, label, value = line.split("\t")
            params[label] = float(value)
    if "LUA-OK" not in out.stdout:
        raise RuntimeError("ardour7-lua failed:\n" + out.stdout[-2000:] + out.stderr[-2000:])
    return params


def create_session(folder, name, kind, env):
    plugin = (f'ARDOUR.LuaAPI.new_plugin(s, "{LV2_URI}", ARDOUR.PluginType.LV2, "")' if kind == "lv2" else
              f'ARDOUR.LuaAPI.new_plugin(s, "{VST3_UID}", ARDOUR.PluginType.VST3, "")')
    run_lua(f"""
local s = create_session("{folder}", "{name}", 48000)
local tl = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
  ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1, "Asis",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local p = {plugin}
assert(not p:isnil(), "the plug-in is not found")
tl:front():add_processor_by_index(p, 0, nil, true)
s:save_state("", false, false, false, false, false)
close_session()
print("LUA-OK")
""", env)


def reopen(folder, name, env, settings=None):
    """Loads the session, lets it run, optionally sets parameters (by label) and waits again,
    reports every parameter, saves and closes."""
    setting = ""
    if settings:
        lines = []
        for label, value in settings.items():
            lines.append(f"""
      for i = 0, plugin:parameter_count() - 1 do
        local port, ok = plugin:nth_parameter(i, true)
        local _, pd = plugin:get_parameter_descriptor(port, ARDOUR.ParameterDescriptor())
        if pd[2].label == "{label}" then ARDOUR.LuaAPI.set_processor_param(proc, i, {value}) end
      end""")
        setting = f"""
  for r in s:get_routes():iter() do
    local proc = r:nth_plugin(0)
    if not proc:isnil() then
      local plugin = proc:to_insert():plugin(0)
      {''.join(lines)}
    end
  end
  ARDOUR.LuaAPI.usleep({int(SETTLE_SECONDS * 1e6)})
"""
    return run_lua(f"""
local s = load_session("{folder}", "{name}")
assert(s, "the session does not load")
ARDOUR.LuaAPI.usleep({int(SETTLE_SECONDS * 1e6)})
{setting}
report(s)
s:save_state("", false, false, false, false, false)
close_session()
print("LUA-OK")
""", env)


# ---- DPF's saved state (VST3 chunk) ------------------------------------------------------------

def parse_dpf(blob):
    fields = blob.split(b"\0")
    states, params, program, where = {}, [], None, None
    i = 0
    while i < len(fields):
        f = fields[i]
        if f in (b"__dpf_state_begin__", b"__dpf_parameters_begin__"):
            where = f
        elif f in (b"__dpf_state_end__", b"__dpf_parameters_end__"):
            where = None
        elif f == b"__dpf_program__":
            program = fields[i + 1].decode()
            i += 1
        elif f.startswith(b"\xfe"):
            break
        elif where is not None and i + 1 < len(fields):
            (states.__setitem__(f.decode(), fields[i + 1].decode()) if where == b"__dpf_state_begin__"
             else params.append((f.decode(), fields[i + 1].decode())))
            i += 1
        i += 1
    return program, states, params


def build_dpf(program, states, params):
    out = b""
    if program is not None:
        out += b"__dpf_program__\0" + program.encode() + b"\0"
    out += b"__dpf_state_begin__\0"
    for key in sorted(states):
        out += key.encode() + b"\0" + states[key].encode() + b"\0"
    out += b"__dpf_state_end__\0__dpf_parameters_begin__\0"
    for key, value in params:
        out += key.encode() + b"\0" + value.encode() + b"\0"
    return out + b"__dpf_parameters_end__\0\xfe\0"


def read_vst3_chunk(session_file):
    text = open(session_file).read()
    m = re.search(r"<chunk>([^<]*)</chunk>", text)
    data = base64.b64decode(m.group(1))
    # VST3 preset container: "VST3", version, class id, offset of the chunk list, data, list
    list_offset = struct.unpack_from("<q", data, 40)[0]
    assert data[list_offset:list_offset + 4] == b"List"
    count = struct.unpack_from("<i", data, list_offset + 4)[0]
    for n in range(count):
        entry = list_offset + 8 + n * 20
        if data[entry:entry + 4] == b"Comp":
            offset, size = struct.unpack_from("<qq", data, entry + 4)
            return data[:48], data[offset:offset + size]
    raise RuntimeError("no component state in the VST3 chunk")


def write_vst3_chunk(session_file, blob):
    header, _ = read_vst3_chunk(session_file)
    header = header[:40] + struct.pack("<q", 48 + len(blob))
    data = header + blob + b"List" + struct.pack("<i", 1) + b"Comp" + struct.pack("<qq", 48, len(blob))
    text = open(session_file).read()
    text = re.sub(r"<chunk>[^<]*</chunk>", "<chunk>" + base64.b64encode(data).decode() + "</chunk>", text, count=1)
    open(session_file, "w").write(text)


# ---- LV2 state folder ----------------------------------------------------------------------------

def lv2_state_file(folder, name):
    text = open(os.path.join(folder, name + ".ardour")).read()
    proc = re.search(r'<Processor id="(\d+)"[^>]*type="lv2"', text).group(1)
    state_dir = re.search(r'<lv2 [^>]*state-dir="([^"]+)"', text).group(1)
    return os.path.join(folder, "plugins", proc, state_dir, "state.ttl")


def ttl_string(value):
    return '"""' + value.replace("\\", "\\\\").replace('"', '\\"') + '"""'


def read_lv2_states(folder, name):
    text = open(lv2_state_file(folder, name)).read()
    states = {}
    for key, value in re.findall(r'<urn:distrho:(\w+)>\s+"""(.*?)"""', text, re.S):
        states[key] = value
    for key, value in re.findall(r'<urn:distrho:(\w+)>\s+"([^"]*)"', text):
        states.setdefault(key, value)
    m = re.search(r"<" + re.escape(LV2_URI) + r"#source>\s+<([^>]*)>", text)
    if m:
        states["source"] = m.group(1).replace("file://", "")
    return states


def write_lv2_states(folder, name, states):
    path = lv2_state_file(folder, name)
    text = open(path).read()
    body = []
    for key, value in states.items():
        if key == "source":
            body.append(f"\t\t<{LV2_URI}#source> <file://{value}>")
        else:
            body.append(f"\t\t<urn:distrho:{key}> {ttl_string(value)}")
    text = re.sub(r"state:state \[.*\] \.", "state:state [\n" + " ;\n".join(body) + "\n\t] .", text, flags=re.S)
    open(path, "w").write(text)


# ---- The checks ------------------------------------------------------------------------------------

def midi_file(path, bpm, pitches):
    track = b""
    tempo = int(60000000 / bpm)
    track += b"\x00\xff\x51\x03" + tempo.to_bytes(3, "big")
    for p in pitches:
        track += bytes([0x00, 0x90, p, 96, 0x83, 0x60, 0x80, p, 0])
    track += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track)


class Format:
    def __init__(self, kind, folder, name):
        self.kind, self.folder, self.name = kind, folder, name
        self.session_file = os.path.join(folder, name + ".ardour")

    def states(self):
        if self.kind == "lv2":
            return read_lv2_states(self.folder, self.name)
        return parse_dpf(read_vst3_chunk(self.session_file)[1])[1]

    def set_states(self, states):
        if self.kind == "lv2":
            write_lv2_states(self.folder, self.name, states)
        else:
            program, _, params = parse_dpf(read_vst3_chunk(self.session_file)[1])
            write_vst3_chunk(self.session_file, build_dpf(program, states, params))


def make_project(kind, work, env):
    """The user's project, made as check_format describes; returns its Format, its saved states and
    its source file."""
    name = "brinmoor-" + kind
    folder = os.path.join(work, name)
    source = os.path.join(work, kind + "-phrase.mid")
    midi_file(source, 90, [62, 64, 66, 69, 74, 62])
    create_session(folder, name, kind, env)
    project = Format(kind, folder, name)

    # The user's steps: import, then settings, then two locks.
    project.set_states({"source": source})  # a project with only a source imports it
    imported = reopen(folder, name, env)
    states = project.states()
    assert states.get("notes", "").split()[3] == "6", f"{kind}: the import did not happen: {states} {imported}"
    reopen(folder, name, env, SETTINGS)
    states = project.states()
    states["locks"] = "1 3 "
    project.set_states(states)
    made = reopen(folder, name, env)
    saved = project.states()
    print(f"{kind}: project made: status {made.get('Estado')} dirty {made.get('Pendiente')} "
          f"key {made.get('Tonalidad')} locks {saved.get('locks')!r}")
    return project, saved, source


def check_format(kind, work, env, reloads):
    project, saved, source = make_project(kind, work, env)
    folder, name = project.folder, project.name

    failures = 0
    for n in range(reloads):
        midi_file(source, 60 + n, [48 + n % 12, 55, 60])  # another phrase under the same name
        params = reopen(folder, name, env)
        again = project.states()
        ok = (again.get("notes") == saved.get("notes") and again.get("locks") == "1 3 " and
              params.get("Tonalidad") == 9.0 and params.get("Estado") == 3.0 and params.get("Pendiente") == 0.0)
        failures += 0 if ok else 1
        print(f"{kind}: reload {n + 1:2}: status {params.get('Estado')} dirty {params.get('Pendiente')} "
              f"key {params.get('Tonalidad')} notes {'same' if again.get('notes') == saved.get('notes') else 'CHANGED'} "
              f"locks {again.get('locks')!r} {'ok' if ok else 'FAIL'}")

    # A crafted project: an export state pointing anywhere writes nothing.
    target = os.path.join(work, kind + "-crafted-export.mid")
    crafted = project.states()
    crafted["export"] = "0|" + target
    crafted["generate"] = "1"
    project.set_states(crafted)
    reopen(folder, name, env)
    wrote = os.path.exists(target)
    print(f"{kind}: crafted export state: {'WROTE ' + target if wrote else 'nothing written'}")
    return failures + (1 if wrote else 0)


def host_environment(bundles, work):
    """Ardour's environment in `work`: a home of its own, the LV2 and VST3 bundles of `bundles`
    (the VST3 one scanned into Ardour's cache)."""
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, ".vst3"))
    os.makedirs(os.path.join(work, "lv2"))
    os.symlink(os.path.join(bundles, "Brinmoor-Assistant.lv2"), os.path.join(work, "lv2", "Brinmoor-Assistant.lv2"))
    vst3 = os.path.join(home, ".vst3", "Brinmoor-Assistant.vst3")
    os.symlink(os.path.join(bundles, "Brinmoor-Assistant.vst3"), vst3)
    env = dict(os.environ, HOME=home, LV2_PATH=os.path.join(work, "lv2"))
    # Ardour reads VST3 plug-ins from its scan cache; its scanner fills it.
    subprocess.run(["/usr/lib/ardour7/ardour-vst3-scanner", "-f", "-q", vst3],
                   env=dict(env, LD_LIBRARY_PATH="/usr/lib/ardour7"), check=True)
    return env


def main():
    bundles = sys.argv[1]
    reloads = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    work = tempfile.mkdtemp(prefix="brinmoor-ardour-")
    env = host_environment(bundles, work)
    failures = 0
    for kind in ("lv2", "vst3"):
        failures += check_format(kind, work, env, reloads)
    print("failures:", failures)
    if failures:
        print("projects and logs kept in", work)
        return 1
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
