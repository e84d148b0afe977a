#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Reopens LV2 projects of Brinmoor Assistant in Ardour 7's GUI in the key, scale and tempo that the
processor found itself (Xvfb, openbox, Dummy backend; run by scripts/ardour-lv2-key-check.sh).

    lv2_key_check.py WORK_DIR [import] [record]
        (WORK_DIR/import/check.ardour and WORK_DIR/record/check.ardour: new sessions, a MIDI
        track "Asistente" with the LV2 plug-in; both cases unless one is named)

For each session: opens the plug-in's editor from the mixer strip, brings in a phrase (IMPORTAR
.MID of a phrase in Mi Mayor at 96 BPM, or GRABAR MIDI of a phrase in Fa Mayor played on Ardour's
virtual keyboard at the session's 120 BPM), GENERAR, GUARDAR .MID of proposal 1 (zenity), saves,
quits; reads the ports Ardour saved; reopens (Ardour opens the plug-in window again, as it was open
when saved) and compares what the editor shows and what GUARDAR .MID writes with the first run.

What the editor shows is read from the screen: the key, scale and tempo buttons and the proposal
buttons, cut from screenshots of the editor's own window and compared pixel by pixel, so the check
reads exactly what the musician sees without parsing any text. The clicks are at the places
Ardour 7.3 puts its controls with the main window at 0,0 sized 1600 x 1000 on a 1920 x 1200
screen; inside the editor they are computed from the editor's design space (EditorGeometry.h)."""

import os
import re
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

import mido
from PIL import Image, ImageChops

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "editor-window"))
import xtest  # noqa: E402  (Xvfb and checks, shared with the editor-window tests)
from xtest import check  # noqa: E402

SCREEN = "1920x1200x24"
MAIN_SIZE = (1600, 1000)
PLUGIN_SLOT = (391, 207)  # "Brinmoor Assist..." in the Asistente strip of the mixer
PLUGIN_WINDOW_AT = (1000, 100)
KEYBOARD_AT = (0, 800)  # the virtual keyboard, clear of the plug-in window
AWAY = (10, 1190)  # the pointer rests here, over no window, so nothing is drawn hovered
DESIGN = (1080.0, 780.0)
# Design-space places (x, y, width, height) of what is compared, from EditorGeometry.h.
KEY_SCALE_TEMPO = {"key": (350, 110, 110, 32), "scale": (470, 110, 180, 32), "tempo": (220, 300, 150, 32)}
VARIANTS_ROW = (35, 610, 4 * 257 - 10, 32)
STATUS_LINE = (35, 705, 1010, 28)  # the status text, middle at y 719 (BrinmoorUIPaint.cpp)
IMPORT_BUTTON, RECORD_BUTTON, GENERATE_BUTTON = (107, 126), (265, 126), (940, 126)
PROPOSAL_1_BUTTON, SAVE_BUTTON = (35 + 257 + 123, 626), (700, 676)
# Played on the virtual keyboard (its QWERTY map from C4: a s d f g h j k, u is A#4): the tune in
# F major that the processor-level test records (EditorHandOverTest.cpp).
F_MAJOR_TUNE = "f h k u h g d f a f"
PATCH_SET_LINE = "patch:Set for unknown property"
# The values of the saved ports: key (0 = Do), scale (0 = Mayor), tempo.
DEFAULTS = {"key": 0.0, "scale": 1.0, "tempo": 100.0}
EXPECTED = {"import": {"key": 4.0, "scale": 0.0, "tempo": 96.0},
            "record": {"key": 5.0, "scale": 0.0, "tempo": 120.0}}
# Pixels that differ between two pictures of a region: none for the same text; one changed digit
# of a button caption changes more than a dozen (100 to 120 BPM: 17).
SAME, DIFFERENT = 0, 8

work = ""
launches = []  # the log of every Ardour run


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True).stdout


def xdotool(*args):
    return run("xdotool", *[str(a) for a in args])


def poll(what, probe, timeout=60.0, every=0.25):
    """probe's first true result, or SystemExit naming what did not happen."""
    deadline = time.monotonic() + timeout
    while True:
        got = probe()
        if got:
            return got
        if time.monotonic() > deadline:
            raise SystemExit("gave up waiting: " + what)
        time.sleep(every)


def window_named(pattern):
    found = xdotool("search", "--onlyvisible", "--name", pattern).split()
    return found[0] if found else None


def wait_window(pattern, timeout=90.0):
    return poll("a window named %r" % pattern, lambda: window_named(pattern), timeout)


def wait_gone(pattern, timeout=30.0):
    poll("the window %r to close" % pattern, lambda: window_named(pattern) is None, timeout)


def activate(window):
    xdotool("windowactivate", "--sync", window)
    time.sleep(0.3)


def click(at, repeat=1):
    xdotool("mousemove", at[0], at[1])
    time.sleep(0.2)
    xdotool("click", "--repeat", repeat, "--delay", 80, 1)
    time.sleep(0.8)


def absolute_origin(window):
    info = run("xwininfo", "-id", window)
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    w = int(re.search(r"Width:\s+(\d+)", info).group(1))
    h = int(re.search(r"Height:\s+(\d+)", info).group(1))
    return x, y, w, h


class Editor:
    """The plug-in's own window inside Ardour's plug-in window: clicks and screen regions in the
    editor's design space."""

    def __init__(self):
        self.window = poll("the editor's window", lambda: (xdotool(
            "search", "--onlyvisible", "--class", "Brinmoor-Brinmoor Assistant").split() or [None])[0], 60)
        self.x, self.y, self.width, self.height = absolute_origin(self.window)
        self.sx, self.sy = self.width / DESIGN[0], self.height / DESIGN[1]

    def at(self, design):
        return round(self.x + design[0] * self.sx), round(self.y + design[1] * self.sy)

    def click(self, design):
        click(self.at(design))
        xdotool("mousemove", *AWAY)

    def region(self, rect, shot=None):
        shot = shot or screenshot()
        x, y = self.at(rect[:2])
        return shot.crop((x, y, x + round(rect[2] * self.sx), y + round(rect[3] * self.sy)))

    def regions(self, shot=None):
        shot = shot or screenshot()
        return {name: self.region(rect, shot) for name, rect in
                list(KEY_SCALE_TEMPO.items()) + [("proposals", VARIANTS_ROW)]}


def screenshot():
    path = os.path.join(work, "screen.png")
    subprocess.run(["import", "-window", "root", path], check=True)
    return Image.open(path).convert("RGB")


def difference(a, b):
    """How many pixels differ clearly (by more than 24 of 255 in grey) between two regions."""
    if a.size != b.size:
        return a.size[0] * a.size[1]
    return ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v > 24 else 0).histogram()[255]


def write_e_major_phrase(path):
    """The processor-level test's tune in E major at 96 BPM, as a Standard MIDI File."""
    song = mido.MidiFile(ticks_per_beat=480)
    track = mido.MidiTrack()
    song.tracks.append(track)
    track.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(96)))
    track.append(mido.MetaMessage("time_signature", numerator=4, denominator=4))
    E4, Fs4, Gs4, B4, Cs5, Ds5, E5 = 64, 66, 68, 71, 73, 75, 76
    tune = [(0, 1, E4), (1, .5, Fs4), (1.5, .5, Gs4), (2, 1, B4), (3, 1, Cs5), (4, .5, Ds5), (4.5, .5, E5),
            (5, 2, B4), (7, 1, Gs4), (8, 2, E4)]
    events = sorted([(round(s * 480), 1, p) for s, _, p in tune] + [(round((s + l) * 480), 0, p) for s, l, p in tune])
    now = 0
    for tick, on, pitch in events:
        track.append(mido.Message("note_on" if on else "note_off", note=pitch, velocity=90 if on else 0,
                                  time=tick - now))
        now = tick
    song.save(path)


def start_ardour(session, log_name):
    log = os.path.join(work, log_name)
    # Ardour's working folder is the phrase's: DPF's own file browser (IMPORTAR .MID without a
    # desktop portal) starts there.
    process = subprocess.Popen(["ardour", "-n", session], cwd=os.path.join(work, "phrase"),
                               stdout=open(log, "w"), stderr=subprocess.STDOUT,
                               env=dict(os.environ, ARDOUR_TRY_AUTOSTART_ENGINE="1"))
    launches.append(log)
    main = wait_window(r"^\*?check - Ardour$", 120)
    xdotool("windowmove", main, 0, 0)
    xdotool("windowsize", main, *MAIN_SIZE)
    time.sleep(1)
    return process, main


def open_editor_from_mixer(main):
    """Double-clicks the plug-in in the mixer strip until its window shows (the session's routes
    may still be coming up)."""
    activate(main)
    xdotool("key", "--window", main, "alt+m")
    time.sleep(1)

    def try_open():
        if window_named("Brinmoor Assistant \\(by") is None:
            click(PLUGIN_SLOT, repeat=2)
            time.sleep(2)
        return window_named("Brinmoor Assistant \\(by")
    return poll("the plug-in window", try_open, 90, 0.5)


def place_editor(plugin_window):
    xdotool("windowmove", plugin_window, *PLUGIN_WINDOW_AT)
    time.sleep(1)
    editor = Editor()
    xdotool("mousemove", *AWAY)
    # Drawn: the key button holds its caption, not the one colour of a window not painted yet.
    poll("the editor to draw", lambda: len(editor.region(KEY_SCALE_TEMPO["key"]).getcolors(1 << 16)) > 2, 30)
    return editor


def import_phrase(editor, main):
    editor.click(IMPORT_BUTTON)
    dialog = wait_window("^Importar MIDI")
    activate(dialog)
    xdotool("key", "m")  # DPF's browser selects the first name starting with m: mi-mayor.mid
    time.sleep(0.3)
    xdotool("key", "Return")
    wait_gone("^Importar MIDI")


def record_phrase(editor, main):
    editor.click(RECORD_BUTTON)
    activate(main)
    xdotool("key", "--window", main, "alt+k")
    keyboard = wait_window("^Virtual MIDI Keyboard$")
    xdotool("windowmove", keyboard, *KEYBOARD_AT)
    time.sleep(0.5)
    activate(keyboard)
    for key in F_MAJOR_TUNE.split():
        # A quaver each at 120 BPM, held for half of it: playing, not waiting for anything.
        xdotool("keydown", key)
        time.sleep(0.125)
        xdotool("keyup", key)
        time.sleep(0.125)
    editor.click(RECORD_BUTTON)


def save_proposal_1(editor, path):
    editor.click(PROPOSAL_1_BUTTON)
    editor.click(SAVE_BUTTON)
    dialog = wait_window("^Exportar MIDI")
    activate(dialog)
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", 20, path)
    xdotool("key", "Return")
    wait_gone("^Exportar MIDI")
    poll("the export %s" % path, lambda: os.path.exists(path), 30)
    return open(path, "rb").read()


def generate(editor):
    before = editor.region(STATUS_LINE)
    editor.click(GENERATE_BUTTON)
    poll("the proposals (the status line changes)",
         lambda: difference(before, editor.region(STATUS_LINE)) > DIFFERENT, 60)


def save_and_quit(process, main, what):
    activate(main)
    xdotool("key", "--window", main, "ctrl+s")
    poll("the session saved (no * in the title)",
         lambda: re.match(r"^check - Ardour$", xdotool("getwindowname", main).strip()), 30)
    quit_ardour(process, main, what)


def quit_ardour(process, main, what):
    activate(main)
    xdotool("key", "--window", main, "ctrl+q")
    try:
        process.wait(timeout=60)
        check(process.returncode == 0, "%s: Ardour quit cleanly (exit %d)" % (what, process.returncode))
    except subprocess.TimeoutExpired:
        check(False, "%s: Ardour quit within 60 s" % what)
        process.kill()
        process.wait()


def stop_if_running(process, picture):
    """After a failure: the screen as it was, for the report, then Ardour is stopped."""
    if process.poll() is None:
        screenshot().save(os.path.join(work, picture))
        process.kill()
        process.wait()


def saved_ports(session):
    root = ET.parse(session).getroot()
    for processor in root.iter("Processor"):
        if processor.get("type") == "lv2" and "brinmoor" in processor.get("unique-id", ""):
            return {p.get("symbol"): float(p.get("value")) for p in processor.iter("Port")}
    return {}


def first_run(kind, session):
    """Brings the phrase in, generates, exports proposal 1, saves and quits; returns the editor's
    regions before the phrase and after it, and the exported bytes."""
    process, main = start_ardour(session, "ardour-%s-1.log" % kind)
    try:
        editor = place_editor(open_editor_from_mixer(main))
        defaults = editor.regions()
        (import_phrase if kind == "import" else record_phrase)(editor, main)
        changed = {}

        def detected_shown():
            changed.update(region_differences(editor, defaults))
            return all(c > DIFFERENT for c in changed.values())
        try:
            poll("the detected key, scale and tempo shown", detected_shown, 60)
        except SystemExit as stop:
            raise SystemExit("%s (pixels changed: %s)" % (stop, changed))
        generate(editor)
        before = save_proposal_1(editor, os.path.join(work, "%s-before.mid" % kind))
        shown = editor.regions()
        screenshot().save(os.path.join(work, "%s-before.png" % kind))
        save_and_quit(process, main, kind)
        return defaults, shown, before
    finally:
        stop_if_running(process, "failure-%s.png" % kind)


def region_differences(editor, pictures):
    shot = screenshot()
    return {n: difference(pictures[n], editor.region(KEY_SCALE_TEMPO[n], shot)) for n in KEY_SCALE_TEMPO}


def second_run(kind, session, shown):
    """Reopens; returns the editor's regions once it shows the project, and the exported bytes."""
    process, main = start_ardour(session, "ardour-%s-2.log" % kind)
    try:
        # Ardour opens again the plug-in windows that were open when the session was saved.
        plugin_window = wait_window("Brinmoor Assistant \\(by", 90)
        editor = place_editor(plugin_window)
        first = editor.regions()
        print("     reopened: when first drawn, pixels unlike the picture before the quit: %s" %
              {n: difference(shown[n], first[n]) for n in KEY_SCALE_TEMPO})
        started = time.monotonic()
        try:
            poll("the editor to show the project's key, scale and tempo",
                 lambda: all(d <= SAME for d in region_differences(editor, shown).values()), 30)
            print("     reopened: the editor matched %.1f s after it was first drawn" % (time.monotonic() - started))
        except SystemExit:
            print("     reopened: no match within %.0f s" % (time.monotonic() - started))  # the checks say what differs
        again = editor.regions()
        screenshot().save(os.path.join(work, "%s-after.png" % kind))
        after = save_proposal_1(editor, os.path.join(work, "%s-after.mid" % kind))
        quit_ardour(process, main, kind + " (reopened)")
        return again, after
    finally:
        stop_if_running(process, "failure-%s.png" % kind)


def run_case(kind):
    started = time.monotonic()
    session = os.path.join(work, kind, "check.ardour")
    defaults, shown, before = first_run(kind, session)
    for name in KEY_SCALE_TEMPO:
        changed = difference(defaults[name], shown[name])
        check(changed > DIFFERENT, "%s: the editor's %s button changed from the default's (%d pixels)" %
              (kind, name, changed))
    ports = saved_ports(session)
    got = {n: ports.get(n) for n in EXPECTED[kind]}
    check(got == EXPECTED[kind], "%s: the session saved key, scale, tempo %s (expected %s, defaults %s)" %
          (kind, got, EXPECTED[kind], DEFAULTS))
    check(ports.get("variation") == 1.0, "%s: the session saved proposal 1 chosen (variation %s)" %
          (kind, ports.get("variation")))
    again, after = second_run(kind, session, shown)
    for name in list(KEY_SCALE_TEMPO) + ["proposals"]:
        changed = difference(shown[name], again[name])
        check(changed <= SAME, "%s: reopened, the editor's %s shows as before the quit (%d of %d pixels differ)" %
              (kind, name, changed, shown[name].size[0] * shown[name].size[1]))
    unlike = sum(a != b for a, b in zip(before, after)) + abs(len(before) - len(after))
    check(len(before) > 0 and before == after, "%s: GUARDAR .MID of proposal 1 gives the same %d bytes "
          "before and after the reopen (after: %d bytes, %d unlike)" % (kind, len(before), len(after), unlike))
    print("     %s: %.0f s" % (kind, time.monotonic() - started), flush=True)


def check_logs():
    for log in launches:
        lines = [l.strip() for l in open(log, errors="replace") if PATCH_SET_LINE in l]
        check(not lines, "%s: no %r line after the LV2 editor opened (%d found)" %
              (os.path.basename(log), PATCH_SET_LINE, len(lines)))


def start_display():
    xvfb, os.environ["DISPLAY"] = xtest.start_xvfb(work, SCREEN)
    openbox = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    poll("openbox to manage the screen", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run("xprop", "-root"), 30)
    return xvfb, openbox


def main():
    global work
    work = os.path.abspath(sys.argv[1])
    os.makedirs(os.path.join(work, "phrase"), exist_ok=True)
    write_e_major_phrase(os.path.join(work, "phrase", "mi-mayor.mid"))
    for kind in EXPECTED:
        for name in ("before", "after"):
            path = os.path.join(work, "%s-%s.mid" % (kind, name))
            if os.path.exists(path):
                os.remove(path)
    xvfb, openbox = start_display()
    try:
        for kind in sys.argv[2:] or EXPECTED:
            try:
                run_case(kind)
            except SystemExit as stop:
                check(False, "%s: %s" % (kind, stop))
    finally:
        check_logs()
        openbox.terminate()
        openbox.wait()
        xvfb.terminate()
        xvfb.wait()
    return xtest.finish()


if __name__ == "__main__":
    sys.exit(main())
