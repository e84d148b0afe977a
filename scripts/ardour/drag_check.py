#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Drags proposals out of Brinmoor Assistant's window inside Ardour 7's GUI (Xvfb, Dummy backend).

    drag_check.py WORK_DIR        (the session WORK_DIR/session/check.ardour must exist)

Opens the session (a track "Asistente" with the VST3 and a phrase in its state, an empty MIDI
track "Destino"), opens the plug-in's window from the mixer strip, drags the result view onto
"Destino" and then onto the empty canvas, saves through the Session menu and reads the saved
session: "Destino" must hold a region of the dragged file, a new track must hold another, and the
notes Ardour keeps must equal the dragged file's. The clicks are at the places Ardour 7.3 puts its
controls on a 1920 x 1200 screen without a window manager."""

import glob
import os
import shutil
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "editor-window"))
import xtest  # noqa: E402  (Xvfb, checks and window lookups, shared with the editor-window tests)
from xtest import check  # noqa: E402

SCREEN = "1920x1200x24"
MIX_BUTTON, EDIT_BUTTON = (1326, 72), (1326, 43)
PLUGIN_SLOT = (332, 187)  # "Brinmoor Assist..." in the Asistente strip
SESSION_MENU, SAVE_ITEM = (29, 11), (42, 113)
PLUGIN_WINDOW_AT = (1000, 500)
RESULT_VIEW = (333, 34 + 454)  # inside the plug-in window: its toolbar, then the editor's result view
DESTINO_LANE = (830, 430)
EMPTY_CANVAS = (600, 600)

def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def wait_for_window(name, timeout=120):
    found = xtest.windows_named(name, timeout=timeout, interval=0.5)
    if not found:
        raise SystemExit("no window named %r appeared" % name)
    return found[0]


def click(at, repeat=1):
    xdotool("mousemove", str(at[0]), str(at[1]))
    time.sleep(0.2)
    xdotool("click", "--repeat", str(repeat), "--delay", "80", "1")
    time.sleep(1.5)


def drag(start, end):
    xdotool("mousemove", str(start[0]), str(start[1]))
    time.sleep(0.3)
    xdotool("mousedown", "1")
    for i in range(1, 16):
        xdotool("mousemove", str(start[0] + (end[0] - start[0]) * i // 15), str(start[1] + (end[1] - start[1]) * i // 15))
        time.sleep(0.08)
    for d in (3, 6, 9, 12):
        xdotool("mousemove", str(end[0] + d), str(end[1]))
        time.sleep(0.15)
    xdotool("mouseup", "1")
    time.sleep(3)


def midi_notes(path):
    """(start, length, pitch, velocity) in beats of every note of a Standard MIDI File."""
    data = open(path, "rb").read()
    division = struct.unpack(">H", data[12:14])[0]
    notes, pos = [], 14
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], struct.unpack(">I", data[pos + 4:pos + 8])[0]
        track, pos = data[pos + 8:pos + 8 + size], pos + 8 + size
        if kind != b"MTrk":
            continue
        i, tick, status, sounding = 0, 0, 0, {}
        while i < len(track):
            delta = 0
            while True:
                b = track[i]
                i += 1
                delta = (delta << 7) | (b & 0x7F)
                if b < 0x80:
                    break
            tick += delta
            if track[i] >= 0x80:
                status = track[i]
                i += 1
            if status == 0xFF:
                i += 1
                length = 0
                while True:
                    b = track[i]
                    i += 1
                    length = (length << 7) | (b & 0x7F)
                    if b < 0x80:
                        break
                i += length
            elif status in (0xF0, 0xF7):
                length = track[i]
                i += 1 + length
            else:
                kind_bits = status & 0xF0
                width = 1 if kind_bits in (0xC0, 0xD0) else 2
                args = track[i:i + width]
                i += width
                if kind_bits == 0x90 and args[1] > 0:
                    sounding[args[0]] = (tick, args[1])
                elif kind_bits in (0x80, 0x90) and args[0] in sounding:
                    on, velocity = sounding.pop(args[0])
                    notes.append((on / division, (tick - on) / division, args[0], velocity))
    return sorted(notes)


def relative(notes):
    first = notes[0][0] if notes else 0
    return [(round(s - first, 3), round(l, 3), p, v) for s, l, p, v in notes]


def read_session(path):
    root = ET.parse(path).getroot()
    routes = {r.get("id"): r.get("name") for r in root.iter("Route")}
    sources = {s.get("id"): s.get("name") for s in root.iter("Source")}
    regions = {}  # route name -> source names of its playlist's regions
    for playlists in root.iter("Playlists"):
        for playlist in playlists.iter("Playlist"):
            name = routes.get(playlist.get("orig-track-id"), "?")
            for region in playlist.iter("Region"):
                regions.setdefault(name, []).append(sources.get(region.get("source-0"), "?"))
    return routes, regions


def main():
    work = os.path.abspath(sys.argv[1])
    session = os.path.join(work, "session", "check.ardour")
    dragged_folder = os.path.join(os.environ["XDG_DATA_HOME"], "Brinmoor Assistant", "Dragged MIDI")
    shutil.rmtree(dragged_folder, ignore_errors=True)
    xvfb, os.environ["DISPLAY"] = xtest.start_xvfb(None, SCREEN)
    ardour = subprocess.Popen(["ardour", "-n", session], stdout=open(os.path.join(work, "ardour-gui.log"), "w"),
                              stderr=subprocess.STDOUT, env=dict(os.environ, ARDOUR_TRY_AUTOSTART_ENGINE="1"))
    try:
        wait_for_window("check - Ardour")
        time.sleep(10)  # the session's tracks and plug-ins come up
        click(MIX_BUTTON)
        click(PLUGIN_SLOT, repeat=2)
        plugin_window = wait_for_window("Brinmoor Assistant")
        click(EDIT_BUTTON)
        xdotool("windowmove", plugin_window, str(PLUGIN_WINDOW_AT[0]), str(PLUGIN_WINDOW_AT[1]))
        time.sleep(1)
        start = (PLUGIN_WINDOW_AT[0] + RESULT_VIEW[0], PLUGIN_WINDOW_AT[1] + RESULT_VIEW[1])
        drag(start, DESTINO_LANE)
        drag(start, EMPTY_CANVAS)
        click(SESSION_MENU)
        click(SAVE_ITEM)
        time.sleep(2)
        dragged = sorted(glob.glob(os.path.join(dragged_folder, "*.mid")), key=os.path.getmtime)  # in drag order
        check(len(dragged) == 2, "two drags left two files in the Dragged MIDI folder (%s)" %
              [os.path.basename(p) for p in dragged])
        routes, regions = read_session(session)
        print("routes: %s; regions: %s" % (sorted(routes.values()), regions))
        stems = [os.path.basename(p)[:-4] for p in dragged]
        on_destino = [s for s in regions.get("Destino", []) if any(s.startswith(stem) for stem in stems)]
        check(bool(on_destino), "the drop on the track \"Destino\" made a region of the dragged file")
        new_routes = [n for n in routes.values() if n not in ("Master", "Asistente", "Destino", "Monitor")]
        check(any(regions.get(n) for n in new_routes), "the drop on the empty canvas made a new track with it (%s)" %
              new_routes)
        if dragged and on_destino:  # the first drag went onto "Destino"
            held = glob.glob(os.path.join(work, "session", "interchange", "*", "midifiles", on_destino[0]))
            if check(len(held) == 1, "the session holds the region's MIDI file"):
                theirs, ours = relative(midi_notes(held[0])), relative(midi_notes(dragged[0]))
                check(theirs == ours and ours, "the region's notes equal the dragged file's (%d notes)" % len(ours))
    finally:
        ardour.terminate()
        try:
            ardour.wait(timeout=20)
        except subprocess.TimeoutExpired:
            ardour.kill()
        xvfb.terminate()
        xvfb.wait()
    return xtest.finish()


if __name__ == "__main__":
    sys.exit(main())
