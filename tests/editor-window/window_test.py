#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""The editor's real window under Xvfb with Mesa's software OpenGL.

Opens the plug-in with its window in editor-window-host, then:
  1. checks the fresh window's picture (background, button fills, knob arcs, empty views) and
     compares it with the reference screenshot within a small tolerance;
  2. imports a phrase through the `source` state, waits for the window's poll and checks the notes
     in the source view, clicks one note and checks that the processor's `locks` state holds it,
     clicks "GENERAR 3 PROPUESTAS" and waits for status 3, drags a knob, resets it with a right
     click and turns the wheel over the tempo button, checking each value in the processor;
  3. imports through DPF's own X11 browser, then saves without the desktop portal: through zenity,
     through kdialog, and with no dialog program at all into the music folder.

Exit status 0 when every check passes; each failure is printed.
"""

import argparse
import math
import os
import shutil
import signal
import subprocess
import sys
import time

from PIL import Image

# failures, read_text and start_xvfb are also this module's for the tests that import it.
from xtest import check, failures, finish, poll, read_text, start_xvfb, windows_named  # noqa: F401

DESIGN_W, DESIGN_H = 1080.0, 780.0

BACKGROUND = (11, 17, 24)
BUTTON = (31, 40, 49)
ACTIVE_BUTTON = (38, 70, 79)
KNOB_TRACK = (46, 57, 67)
ACCENT = (138, 218, 237)
LOCK = (181, 231, 142)
UNLOCKED_NOTE = (94, 122, 144)
VIEW_PANEL = (15, 23, 30)

def close(a, b, tolerance=6):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


class Window:
    def __init__(self, host, work, display, embed=False):
        self.display = display
        self.work = work
        self.snapshot_path = os.path.join(work, "snapshot.txt")
        if os.path.exists(self.snapshot_path):
            os.remove(self.snapshot_path)
        # The file browser starts in the host's folder; without a session bus it is DPF's own X11
        # browser, which the test drives with keys.
        self.folder = os.path.join(work, "dialog-folder")
        os.makedirs(self.folder, exist_ok=True)
        env = dict(os.environ, DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1", HOME=self.folder)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.env = env
        self.host_log = os.path.join(work, "host.log")
        self.process = subprocess.Popen([host, self.snapshot_path] + (["--embed"] if embed else []),
                                        stdin=subprocess.PIPE, env=env, cwd=self.folder,
                                        stdout=subprocess.DEVNULL, stderr=open(self.host_log, "w"))
        self.wid = None
        self.last_search = None
        started = time.time()
        deadline = started + 30
        while embed and time.time() < deadline and self.wid is None and self.process.poll() is None:
            # Embedded, the editor is a child window of the host's: the host names it.
            editor = self.snapshot().get("editor", "0")
            if editor != "0":
                self.wid = editor
            else:
                time.sleep(0.2)
        while time.time() < deadline and self.wid is None and self.process.poll() is None:
            self.last_search = subprocess.run(["xdotool", "search", "--name", "Brinmoor Assistant"], env=env,
                                              capture_output=True, text=True)
            if self.last_search.stdout.strip():
                self.wid = self.last_search.stdout.split()[-1]
            else:
                time.sleep(0.2)
        if self.wid is None:
            diagnosis = self.diagnosis()
            self.process.kill()  # the caller has no window to quit
            self.process.wait()
            raise RuntimeError("the editor window did not appear\n" + diagnosis)
        print("the editor window appeared after %.1f s" % (time.time() - started), flush=True)
        self.wait_for(lambda s: "info" in s, "the first snapshot")
        geometry = self.geometry()
        self.x, self.y = int(geometry["X"]), int(geometry["Y"])
        self.width, self.height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        time.sleep(1.0)  # first paints and the first polls

    def diagnosis(self):
        """What the host and the display were doing, for a window that did not appear."""
        lines = ["DISPLAY=%s" % self.display]
        code = self.process.poll()
        if code is None:
            lines.append("host %d still running after 30 s" % self.process.pid)
            lines += host_threads(self.process.pid)
        elif code < 0:
            lines.append("host killed by signal %d (%s)" % (-code, signal_name(-code)))
        else:
            lines.append("host exited with status %d" % code)
        if self.last_search is not None:
            lines.append("last xdotool search: status %d, output %r, errors %r" %
                         (self.last_search.returncode, self.last_search.stdout, self.last_search.stderr))
        windows = subprocess.run(["xdotool", "search", "--name", ""], env=self.env, capture_output=True, text=True)
        names = []
        for wid in windows.stdout.split():
            name = subprocess.run(["xdotool", "getwindowname", wid], env=self.env, capture_output=True, text=True)
            names.append("%s %r" % (wid, name.stdout.strip()))
        lines.append("windows on the display: %s (xdotool status %d %s)" %
                     (", ".join(names) or "none", windows.returncode, windows.stderr.strip()))
        lines.append("--- host.log ---")
        lines.append(read_text(self.host_log))
        lines.append("--- xvfb.log ---")
        lines.append(read_text(os.path.join(self.work, "xvfb.log")))
        return "\n".join(lines)

    def xdotool(self, *args, check_result=True):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        if check_result and result.returncode != 0:
            raise RuntimeError("xdotool %s failed: %s" % (" ".join(args), result.stderr))
        return result.stdout

    def geometry(self):
        """X, Y, WIDTH and HEIGHT (and more) as xdotool reads them."""
        return dict(line.split("=") for line in self.xdotool("getwindowgeometry", "--shell", self.wid).split())

    def resize(self, width, height, timeout=10.0):
        """Asks for a size and waits until the window has it: true when it did. width and height
        follow what the window took."""
        self.xdotool("windowsize", self.wid, str(width), str(height))

        def took():
            geometry = self.geometry()
            self.width, self.height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
            return (self.width, self.height) == (width, height)
        return poll(took, timeout, 0.2)

    def send(self, line):
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()

    def snapshot(self):
        try:
            with open(self.snapshot_path) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return {}
        out = {"param": {}}
        for line in lines:
            key, _, rest = line.partition(" ")
            if key == "param":
                index, value = rest.split()
                out["param"][int(index)] = float(value)
            else:
                out[key] = rest
        return out

    def wait_for(self, condition, what, timeout=20.0):
        def met():
            s = self.snapshot()
            return s if s and condition(s) else None
        s = poll(met, timeout, 0.05)
        if s:
            return s
        check(False, "timed out waiting for " + what)
        return self.snapshot()

    def pixel_of(self, dx, dy):
        return (int(round(dx * self.width / DESIGN_W)), int(round(dy * self.height / DESIGN_H)))

    def screenshot(self, name):
        path = os.path.join(self.work, name)
        subprocess.run(["import", "-window", self.wid, path], env=self.env, check=True)
        return Image.open(path).convert("RGB")

    def move(self, dx, dy):
        px, py = self.pixel_of(dx, dy)
        self.xdotool("mousemove", "--window", self.wid, str(px), str(py))
        time.sleep(0.1)

    def click(self, dx, dy, button=1):
        self.move(dx, dy)
        self.xdotool("click", str(button))
        time.sleep(0.1)

    def quit(self):
        try:
            self.send("quit")
            self.process.wait(timeout=10)
        except Exception:
            self.process.kill()


def blend_toward(pixel, colour, background=BACKGROUND):
    """How far an anti-aliased pixel lies from the background toward a colour (0..1), or 0 when
    it is not a blend of those two."""
    d = [c - b for c, b in zip(colour, background)]
    p = [c - b for c, b in zip(pixel, background)]
    t = sum(x * y for x, y in zip(p, d)) / sum(x * x for x in d)
    residual = max(abs(pc - t * dc) for pc, dc in zip(p, d))
    return t if residual <= 12 else 0.0


def status_pixels(image, window):
    return [at(image, window, x, y) for y in range(710, 730, 2) for x in range(36, 1044, 2)]


def settle(window, name, condition, timeout=10.0):
    """Screenshots until the picture meets the condition: a poll and its repaint may lag on a
    loaded machine."""
    deadline = time.time() + timeout
    image = window.screenshot(name)
    while not condition(image) and time.time() < deadline:
        time.sleep(0.25)
        image = window.screenshot(name)
    return image


def at(image, window, dx, dy):
    return image.getpixel(window.pixel_of(dx, dy))


def arc_point(cx, angle_degrees, radius=38.0):
    a = math.radians(angle_degrees)
    return cx + radius * math.cos(a), 220.0 + radius * math.sin(a)


def check_fresh_window(window, image):
    check((window.width, window.height) == (900, 650), "default size 900 x 650 (got %dx%d)" % (window.width, window.height))
    for dx, dy in [(540, 8), (5, 400), (1075, 775), (540, 290)]:
        check(close(at(image, window, dx, dy), BACKGROUND, 3), "background colour at (%d, %d)" % (dx, dy))
    for caption, dx, dy in [("IMPORTAR .MID", 42, 126), ("DESBLOQUEAR TODO", 902, 316), ("1 / CERCANA", 300, 626),
                            ("INICIO", 197, 676)]:
        check(close(at(image, window, dx, dy), BUTTON, 3), "normal button fill of " + caption)
    for caption, dx, dy in [("GENERAR 3 PROPUESTAS", 842, 126), ("ORIGINAL", 42, 626), ("REPETIR: SI", 307, 676),
                            ("GUARDAR .MID", 627, 676)]:
        check(close(at(image, window, dx, dy), ACTIVE_BUTTON, 3), "active button fill of " + caption)
    # Knob arcs at the defaults: 100 %, 70 %, 0 %, 50 % of its range, 80 %.
    arcs = [
        ("CORREGIR NOTAS 100% near its end", 120, 398, ACCENT),
        ("AJUSTAR RITMO 70% on the left", 330, 180, ACCENT),
        ("AJUSTAR RITMO 70% track past the value", 330, 400, KNOB_TRACK),
        ("SWING 0% shows only the track", 540, 180, KNOB_TRACK),
        ("DURACION 100 of 25..175 at the top", 750, 265, ACCENT),
        ("DURACION track on the right", 750, 360, KNOB_TRACK),
        ("CONSERVAR IDEA 80% on the right", 960, 340, ACCENT),
        ("CONSERVAR IDEA track past the value", 960, 395, KNOB_TRACK),
    ]
    for what, cx, angle, colour in arcs:
        check(close(at(image, window, *arc_point(cx, angle)), colour, 12), "knob arc: " + what)
    for top in (360, 495):
        check(close(at(image, window, 60, top + 50), VIEW_PANEL, 3), "empty note view panel at y %d" % top)
    check(all(close(p, BACKGROUND, 3) for p in status_pixels(image, window)),
          "status line holds the processor's empty message after the first poll")


def compare_with_reference(image, reference_path, work, update):
    if update or not os.path.exists(reference_path):
        image.save(reference_path)
        print("reference written to " + reference_path)
        return
    reference = Image.open(reference_path).convert("RGB")
    if not check(reference.size == image.size, "screenshot has the reference's size"):
        return
    a, b = image.tobytes(), reference.tobytes()
    differing = sum(1 for i in range(0, len(a), 3) if max(abs(a[i + k] - b[i + k]) for k in range(3)) > 40)
    mean = sum(abs(x - y) for x, y in zip(a, b)) / len(a)
    share = differing / (len(a) / 3)
    if share >= 0.005 or mean >= 1.5:
        image.save(os.path.join(work, "differs-from-reference.png"))
    check(share < 0.005 and mean < 1.5,
          "screenshot matches the reference (%.3f%% pixels differ, mean difference %.3f)" % (100 * share, mean))


def parse_notes(text):
    words = text.split()
    count = int(words[3])
    notes = []
    for i in range(count):
        start, length, pitch, _velocity, _channel, note_id, is_chord = words[4 + 7 * i:11 + 7 * i]
        notes.append((float(start), float(length), int(pitch), int(note_id), int(is_chord)))
    return notes, words[4 + 7 * count:]


def view_notes(view):
    """The source notes, the lock ids and the variant's notes of a view text."""
    if "LOCKS " not in view:
        return [], [], []
    text = view.replace("|", "\n")
    source_text, _, rest = text.partition("LOCKS ")
    locks_text, _, variant_text = rest.partition("\nVIEW\n")
    source, _ = parse_notes(source_text)
    locks = [int(w) for w in locks_text.split()[1:]]
    variant = parse_notes(variant_text)[0] if variant_text.strip() else []
    return source, locks, variant


def view_scale(source, variant):
    notes = source + variant
    if not notes:
        return 48, 84, 4.0
    low_p, high_p = min(n[2] for n in notes), max(n[2] for n in notes)
    low, high = max(low_p - 2, 0), min(high_p + 2, 127)
    if high - low <= 11:
        low, high = max(low_p - 8, 0), min(high_p + 8, 127)
    span = max(math.ceil(max(n[0] + n[1] for n in notes) / 4) * 4, 4)
    return low, high, span


def note_centre(note, scale, top=360.0):
    low, high, span = scale
    row = 100.0 / (high - low + 1)
    x = 42 + note[0] / span * 996
    width = min(max(note[1] / span * 996, 2), 1038 - x)
    return x + width / 2, top + (high - note[2]) * row + row / 2


def end_to_end(window, phrase):
    window.send("state source " + phrase)
    s = window.wait_for(lambda s: s["param"].get(19) == 1 and view_notes(s.get("view", ""))[0],
                        "the import (status 1)")
    source, locks, variant = view_notes(s["view"])
    check(len(source) > 0 and not locks, "the processor holds the imported phrase without locks")
    scale = view_scale(source, variant)
    # The longest note is the easiest target.
    target = max(source, key=lambda n: n[1])
    cx, cy = note_centre(target, scale)
    image = settle(window, "imported.png", lambda image: close(at(image, window, cx, cy), UNLOCKED_NOTE, 8))
    check(close(at(image, window, cx, cy), UNLOCKED_NOTE, 8), "imported notes drawn in the unlocked-note colour")
    lock_text = [p for p in status_pixels(image, window) if blend_toward(p, LOCK) >= 0.4]
    check(len(lock_text) >= 20, "status line shows the message in the lock colour while settings are pending")

    window.click(cx, cy)
    s = window.wait_for(lambda s: str(target[3]) in s.get("locks", "").split(), "the note's id in the locks state")
    check(s.get("locks", "").split() == [str(target[3])], "locks state holds exactly the clicked note (%s)" % s.get("locks"))
    image = settle(window, "locked.png", lambda image: close(at(image, window, cx, cy), LOCK, 8))
    check(close(at(image, window, cx, cy), LOCK, 8), "the locked note is drawn in the lock colour")

    window.click(940, 126)  # GENERAR 3 PROPUESTAS
    window.wait_for(lambda s: s["param"].get(19) == 3, "status 3 after GENERAR 3 PROPUESTAS", timeout=30)
    check(window.snapshot()["param"].get(19) == 3, "GENERAR 3 PROPUESTAS brings status 3")

    # Drag AJUSTAR RITMO 30 pixels up: 36 design units, a fifth of its range.
    window.move(330, 220)
    window.xdotool("mousedown", "1")
    for step in range(1, 7):
        px, py = window.pixel_of(330, 220)
        window.xdotool("mousemove", "--window", window.wid, str(px), str(py - 5 * step))
        time.sleep(0.05)
    window.xdotool("mouseup", "1")
    s = window.wait_for(lambda s: abs(s["param"].get(3, 0) - 90) < 0.01 and "-3" in s.get("gestures", "").split(),
                        "quantize 90 and the gesture closed after the drag")
    check(abs(s["param"].get(3, 0) - 90) < 0.01, "dragging the knob up sets quantize 90 (got %s)" % s["param"].get(3))
    check(s.get("gestures", "").split()[-2:] == ["+3", "-3"], "the drag ran inside one edit gesture")

    window.click(330, 220, button=3)
    s = window.wait_for(lambda s: abs(s["param"].get(3, 0) - 70) < 0.01, "quantize back to 70")
    check(abs(s["param"].get(3, 0) - 70) < 0.01, "a right click on the knob restores 70")

    # BLOQUEAR TRAMO, then a drag across the start of the source view locks what it overlaps.
    window.click(810, 316)
    px0, py = window.pixel_of(50, 410)
    px1 = window.pixel_of(300, 410)[0]
    window.xdotool("mousemove", "--window", window.wid, str(px0), str(py))
    window.xdotool("mousedown", "1")
    for px in range(px0 + 20, px1 + 1, 20):
        window.xdotool("mousemove", "--window", window.wid, str(px), str(py))
        time.sleep(0.03)
    window.xdotool("mousemove", "--window", window.wid, str(px1), str(py))
    time.sleep(0.3)
    during = window.screenshot("section-drag.png")
    window.xdotool("mouseup", "1")
    span = scale[2]
    b0 = span * (px0 * DESIGN_W / window.width - 42) / 996
    b1 = span * (px1 * DESIGN_W / window.width - 42) / 996
    expected = sorted({target[3]} | {n[3] for n in source if n[0] < b1 and n[0] + n[1] > b0})
    s = window.wait_for(lambda s: sorted(int(w) for w in s.get("locks", "").split()) == expected,
                        "the section's notes in the locks state")
    check(sorted(int(w) for w in s.get("locks", "").split()) == expected and len(expected) > 1,
          "a section drag sends every id it overlaps with the earlier lock (%s)" % s.get("locks"))
    # Sampled between grid lines, in the bottom margin of the view where no note lies.
    band = [at(during, window, 42 + 62.25 * i + 31, 459) for i in range(4)]
    check(all(blend_toward(p, (88, 144, 160), VIEW_PANEL) > 0.1 for p in band),
          "the section band is drawn over the source view while dragging")

    tempo = window.snapshot()["param"][10]
    window.click(300, 316, button=4)  # wheel up over the tempo button
    s = window.wait_for(lambda s: abs(s["param"].get(10, 0) - tempo - 1) < 0.01, "tempo up by one")
    check(abs(s["param"].get(10, 0) - tempo - 1) < 0.01, "one wheel notch raises the tempo by 1 BPM")


def check_stretched(window):
    """The design space follows the window: at 1080 x 780 one design unit is one pixel."""
    if not check(window.resize(1080, 780), "the window takes the size 1080 x 780"):
        return
    image = settle(window, "stretched.png",
                   lambda image: image.size == (1080, 780) and close(image.getpixel((842, 126)), ACTIVE_BUTTON, 3))
    if not check(image.size == (1080, 780), "the screenshot has the new size (got %dx%d)" % image.size):
        return
    check(close(image.getpixel((842, 126)), ACTIVE_BUTTON, 3) and close(image.getpixel((830, 126)), BACKGROUND, 3),
          "at 1080 x 780 GENERAR 3 PROPUESTAS starts after the gap at pixel 825..835")
    check(close(image.getpixel((42, 676)), BUTTON, 3) and close(image.getpixel((1075, 775)), BACKGROUND, 3),
          "at 1080 x 780 the rows and the background fill the window")


def find_window(window, name, timeout=10.0):
    found = windows_named(name, window.env, timeout)
    return found[-1] if found else None


def check_import_dialog(window, phrase):
    """IMPORTAR .MID opens the file browser: cancelling it sends nothing, choosing a file sends
    it as the source."""
    chosen = os.path.join(window.folder, "tema.mid")
    shutil.copyfile(phrase, chosen)
    before = window.snapshot().get("source")

    window.click(100, 126)
    dialog = find_window(window, "Importar MIDI")
    if not check(dialog is not None, "IMPORTAR .MID opens the dialog titled Importar MIDI (.mid)"):
        return
    window.xdotool("windowfocus", "--sync", dialog)
    window.xdotool("key", "Escape")
    time.sleep(1.0)
    check(find_window(window, "Importar MIDI", timeout=1.0) is None, "Escape closes the dialog")
    check(window.snapshot().get("source") == before, "a cancelled dialog sends nothing")

    window.click(100, 126)
    dialog = find_window(window, "Importar MIDI")
    if not check(dialog is not None, "the dialog opens again"):
        return
    window.xdotool("windowfocus", "--sync", dialog)
    time.sleep(0.3)
    window.xdotool("key", "t")
    time.sleep(0.2)
    window.xdotool("key", "Return")
    s = window.wait_for(lambda s: s.get("source") == chosen, "the chosen file as the source state")
    check(s.get("source") == chosen, "the chosen file is sent as the source state (%s)" % s.get("source"))


def wait_for_file(path, timeout=20.0):
    if not poll(lambda: os.path.exists(path), timeout):
        return False
    time.sleep(0.3)  # the rename is atomic, but let the status reach the snapshot
    return True


def is_midi_file(path):
    with open(path, "rb") as f:
        return f.read(4) == b"MThd"


def program_folder(window, programs):
    """A PATH folder holding exactly these programs, as a user's system with only them installed."""
    folder = os.path.join(window.work, "path-" + ("-".join(programs) or "none"))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for program in programs:
        os.symlink(shutil.which(program), os.path.join(folder, program))
    return folder


def focus(window, wid, timeout=10.0):
    """Focuses a dialog once it is mapped (a window found by name may not be shown yet)."""
    return poll(lambda: subprocess.run(["xdotool", "windowfocus", "--sync", wid], env=window.env,
                                       capture_output=True).returncode == 0, timeout, 0.3)


def check_export_through_dialog_program(window, program):
    """Without the desktop portal DPF has no save dialog: GUARDAR .MID runs the desktop's dialog
    program, which the test answers with a name typed without extension."""
    if not check(shutil.which(program) is not None, program + " is installed (scripts/packages/editor.txt)"):
        return
    window.send("env PATH " + program_folder(window, [program]))
    target = os.path.join(window.folder, program + "-salida.mid")
    if os.path.exists(target):
        os.remove(target)  # left by an earlier run: the name typed must be new
    window.click(700, 676)  # GUARDAR .MID
    dialog = find_window(window, "Exportar MIDI", timeout=30)
    if not check(dialog is not None, "GUARDAR .MID opens %s titled Exportar MIDI (.mid)" % program):
        return
    if not check(focus(window, dialog), "%s: its dialog takes the focus" % program):
        return
    time.sleep(1.5)
    window.xdotool("key", "ctrl+a")
    window.xdotool("type", "--delay", "40", program + "-salida")
    time.sleep(0.5)
    window.xdotool("key", "Return")
    written = wait_for_file(target)
    check(written and is_midi_file(target), "%s: the chosen name is written with .mid added (%s)" % (program, target))
    s = window.wait_for(lambda s: s["param"].get(19) == 5, "status 5 after the %s export" % program)
    check(s["param"].get(19) == 5, "%s: the processor reports the export" % program)
    check(find_window(window, "Exportar MIDI", timeout=1.0) is None, "%s: the dialog has closed" % program)


def check_export_without_dialog(window):
    """With no dialog program at all the export goes to the music folder, is named in the status
    line, and a second click never replaces the first file."""
    music = os.path.join(window.work, "musica")
    shutil.rmtree(music, ignore_errors=True)
    window.send("env PATH " + program_folder(window, []))
    window.send("env XDG_MUSIC_DIR " + music)
    folder = os.path.join(music, "Brinmoor Assistant")
    first = os.path.join(folder, "tema-original.mid")
    second = os.path.join(folder, "tema-original-2.mid")

    window.click(700, 676)
    check(wait_for_file(first) and is_midi_file(first), "without a dialog the export is written to " + first)
    s = window.wait_for(lambda s: first in s.get("statusline", ""), "the status line naming the file")
    check(first in s.get("statusline", ""), "the status line names the file (%s)" % s.get("statusline"))
    before = os.stat(first)
    with open(first, "rb") as f:
        first_bytes = f.read()

    window.click(700, 676)
    check(wait_for_file(second) and is_midi_file(second), "a second click writes a new file " + second)
    s = window.wait_for(lambda s: second in s.get("statusline", ""), "the status line naming the second file")
    check(second in s.get("statusline", ""), "the status line names the second file")
    after = os.stat(first)
    with open(first, "rb") as f:
        check(f.read() == first_bytes and (after.st_ino, after.st_mtime_ns) == (before.st_ino, before.st_mtime_ns),
              "the first file is left as it was")
    check(sorted(os.listdir(folder)) == ["tema-original-2.mid", "tema-original.mid"],
          "the folder holds the two exports and nothing else (%s)" % os.listdir(folder))


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return "unknown"


def host_threads(pid):
    """Each thread's state, kernel wait channel and CPU time: tells a blocked host from a busy one."""
    lines = []
    try:
        tids = sorted(os.listdir("/proc/%d/task" % pid), key=int)
    except OSError as error:
        return ["(no /proc entry: %s)" % error]
    for tid in tids:
        task = "/proc/%d/task/%s/" % (pid, tid)
        stat = read_text(task + "stat")
        fields = stat[stat.rfind(")") + 2:].split()
        cpu = "%s+%s ticks" % (fields[11], fields[12]) if len(fields) > 12 else "?"
        lines.append("  thread %s %s: state %s, waiting in %s, cpu %s" %
                     (tid, read_text(task + "comm"), fields[0] if fields else "?", read_text(task + "wchan"), cpu))
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--phrase", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--update-reference", action="store_true")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "import"):
        if shutil.which(tool) is None:
            print("missing " + tool)
            return 1

    os.makedirs(args.work, exist_ok=True)
    xvfb, display = start_xvfb(args.work)
    window = None
    try:
        window = Window(os.path.abspath(args.host), os.path.abspath(args.work), display)
        fresh = settle(window, "fresh.png",
                       lambda image: all(close(p, BACKGROUND, 3) for p in status_pixels(image, window)))
        check_fresh_window(window, fresh)
        compare_with_reference(fresh, args.reference, args.work, args.update_reference)
        end_to_end(window, os.path.abspath(args.phrase))
        check_stretched(window)
        check_import_dialog(window, os.path.abspath(args.phrase))
        window.wait_for(lambda s: s["param"].get(19) == 1, "the chosen file imported (status 1)")
        for program in ("zenity", "kdialog"):
            check_export_through_dialog_program(window, program)
        check_export_without_dialog(window)
    finally:
        if window is not None:
            window.quit()
        xvfb.terminate()
        xvfb.wait()
    return finish()


if __name__ == "__main__":
    sys.exit(main())
