#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Dragging a proposal out of the editor's real window under Xvfb, and the window at scale 2.

Opens the plug-in with its window in editor-window-host, imports a phrase and drives drags with
xdotool from the result view:
  1. onto a GTK 3 window that takes files (gtk_drop_target.py): it receives the file's URI, reads
     the file through it and finds the bytes "GUARDAR .MID" writes for the same variant and mode;
     the file stays in the Dragged MIDI folder;
  2. onto a window that says it takes drops and never answers (silent-drop-target): the drag gives
     up, drops nothing and removes its file, and the editor goes on working;
  3. released over the editor's own window: nothing is dropped and the file goes;
  4. cancelled with Escape over the GTK window: nothing is dropped and the file goes.
Then opens the editor with DPF_SCALE_FACTOR=2 and finds it 1800 x 1300.

The data folder's name holds a blank, "#" and a non-ASCII letter, which the URI must carry.
Exit status 0 when every check passes; each failure is printed.
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_test as wt  # noqa: E402
import xtest  # noqa: E402
from xtest import check  # noqa: E402

RESULT_VIEW = (400, 545)  # design units, inside the result view
GTK_AT = (1150, 100)
SILENT_AT = (1150, 650)
TARGET_SIZE = 300


def drag_state(snapshot):
    """(phase, ended drags, last outcome) from the host's snapshot."""
    words = snapshot.get("drag", "idle 0 running").split()
    return words[0], int(words[1]), words[2]


def drag(window, to, escape=False):
    """Press in the result view, move in steps to the screen point `to` and a little about it,
    then release (after Escape, when asked). Returns the drag's outcome as the editor tells it."""
    ended = drag_state(window.snapshot())[1]
    window.move(*RESULT_VIEW)
    px, py = window.pixel_of(*RESULT_VIEW)
    start = (window.x + px, window.y + py)
    window.xdotool("mousedown", "1")
    for i in range(1, 13):
        x = start[0] + (to[0] - start[0]) * i // 12
        y = start[1] + (to[1] - start[1]) * i // 12
        window.xdotool("mousemove", str(x), str(y))
        time.sleep(0.05)
    window.wait_for(lambda s: drag_state(s)[0] == "dragging" or drag_state(s)[1] > ended, "the drag to start")
    for dx in (3, 6, 9, 12):  # a few positions over the target, each after the previous answer
        window.xdotool("mousemove", str(to[0] + dx), str(to[1] + dx))
        time.sleep(0.1)
    if escape:
        window.xdotool("key", "Escape")
        window.wait_for(lambda s: drag_state(s)[1] > ended, "Escape to end the drag")
    window.xdotool("mouseup", "1")
    s = window.wait_for(lambda s: drag_state(s)[1] > ended, "the drag to end", timeout=15)
    return drag_state(s)[2]


def lines_of(path):
    try:
        with open(path) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def file_uri(path):
    safe = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/-._~")
    return "file://" + "".join(chr(b) if b in safe else "%%%02X" % b for b in path.encode())


def exported_bytes(window, path):
    """What "GUARDAR .MID" writes now, through the processor's export state."""
    window.send("state export 0|" + path)
    window.wait_for(lambda s: s["param"].get(19) == 5 and os.path.exists(path), "the export (status 5)")
    with open(path, "rb") as f:
        return f.read()


def check_drags(window, work, helpers, dragged_folder):
    gtk_out = os.path.join(work, "gtk-drops.txt")
    if os.path.exists(gtk_out):
        os.remove(gtk_out)  # from an earlier run in the same folder
    gtk = subprocess.Popen([sys.executable, helpers["gtk"], gtk_out, str(GTK_AT[0]), str(GTK_AT[1])],
                           stdin=subprocess.PIPE, env=dict(window.env, NO_AT_BRIDGE="1"),
                           stderr=open(os.path.join(work, "gtk.log"), "w"))
    silent = subprocess.Popen([helpers["silent"], str(SILENT_AT[0]), str(SILENT_AT[1]), str(TARGET_SIZE),
                               str(TARGET_SIZE)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=window.env,
                              text=True)
    try:
        silent.stdout.readline()  # its window id: it is mapped
        wait_for_window(window, "GTK drop target")
        centre = lambda at: (at[0] + TARGET_SIZE // 2, at[1] + TARGET_SIZE // 2)  # noqa: E731

        outcome = drag(window, centre(GTK_AT))
        check(outcome == "delivered", "a drag onto the GTK window is delivered (%s)" % outcome)
        drops = xtest.poll(lambda: lines_of(gtk_out), 10, 0.05)
        files = sorted(os.listdir(dragged_folder)) if os.path.isdir(dragged_folder) else []
        check(files == ["example-phrase-original.mid"], "the dragged file stays in the folder (%s)" % files)
        if check(len(drops) == 1, "the GTK window received one drop (%d)" % len(drops)) and files:
            uri, _, content = drops[0].partition(" ")
            path = os.path.join(dragged_folder, files[0])
            check(uri == file_uri(path), "it received the file's URI, percent-encoded (%s)" % uri)
            expected = exported_bytes(window, os.path.join(work, "export.mid"))
            check(content == expected.hex(), "it read the bytes the export writes (%d bytes)" % len(expected))

        outcome = drag(window, centre(SILENT_AT))
        counts = silent_counts(silent)
        check(outcome == "notarget", "a target that never answers is given up (%s)" % outcome)
        check(counts.get("enter", 0) >= 1 and counts.get("position", 0) >= 1 and counts.get("drop", 0) == 0,
              "the silent target was entered and never dropped on (%s)" % counts)

        px, py = window.pixel_of(RESULT_VIEW[0] + 200, RESULT_VIEW[1] - 150)
        outcome = drag(window, (window.x + px, window.y + py))
        check(outcome == "notarget", "a release over the editor's own window drops nothing (%s)" % outcome)

        outcome = drag(window, centre(GTK_AT), escape=True)
        check(outcome == "cancelled", "Escape cancels the drag (%s)" % outcome)
        check(len(lines_of(gtk_out)) == 1, "nothing more reached the GTK window")
        files = sorted(os.listdir(dragged_folder))
        check(files == ["example-phrase-original.mid"], "only the delivered file stays (%s)" % files)

        window.click(940, 126)  # GENERAR 3 PROPUESTAS: the editor still works
        window.wait_for(lambda s: s["param"].get(19) == 3, "status 3 after the drags", timeout=30)
        check(window.snapshot()["param"].get(19) == 3, "the editor still takes clicks after the drags")
        check_close_during_drag(window, centre(GTK_AT), dragged_folder)
    finally:
        for helper in (gtk, silent):
            helper.stdin.close()
            try:
                helper.wait(timeout=10)
            except subprocess.TimeoutExpired:
                helper.kill()


def check_close_during_drag(window, to, dragged_folder):
    """The host closes the editor while the pointer, button held, is over a target."""
    window.move(*RESULT_VIEW)
    window.xdotool("mousedown", "1")
    window.xdotool("mousemove", str(to[0]), str(to[1]))
    window.wait_for(lambda s: drag_state(s)[0] == "dragging", "a drag to close the editor in")
    window.send("quit")
    try:
        code = window.process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        code = "still running"
    window.xdotool("mouseup", "1")
    check(code == 0, "closing the editor during a drag ends the host cleanly (%s)" % code)
    files = sorted(os.listdir(dragged_folder))
    check(files == ["example-phrase-original.mid"], "the cancelled drag's file is gone (%s)" % files)


def silent_counts(silent):
    """The silent target's latest counts, read without waiting for more."""
    os.set_blocking(silent.stdout.fileno(), False)
    last = ""
    for line in silent.stdout:
        last = line
    words = last.split()
    return {words[i]: int(words[i + 1]) for i in range(0, len(words) - 1, 2)}


def wait_for_window(window, name):
    if xtest.windows_named(name, window.env, timeout=20, interval=0.1):
        time.sleep(0.3)  # mapped; GTK sets XdndAware as it realizes
        return
    check(False, "the %s window appeared" % name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--silent-target", required=True)
    parser.add_argument("--phrase", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    helpers = {"gtk": os.path.join(os.path.dirname(os.path.abspath(__file__)), "gtk_drop_target.py"),
               "silent": os.path.abspath(args.silent_target)}

    data_home = os.path.join(work, "data #1 \u00f1")
    subprocess.run(["rm", "-rf", data_home], check=True)
    dragged_folder = os.path.join(data_home, "Brinmoor Assistant", "Dragged MIDI")
    xvfb, display = xtest.start_xvfb(work)
    try:
        os.environ["XDG_DATA_HOME"] = data_home
        os.makedirs(os.path.join(work, "drag"), exist_ok=True)
        window = wt.Window(os.path.abspath(args.host), os.path.join(work, "drag"), display)
        try:
            window.send("state source " + os.path.abspath(args.phrase))
            window.wait_for(lambda s: s["param"].get(19) == 1, "the import (status 1)")
            check_drags(window, work, helpers, dragged_folder)
        finally:
            window.quit()

        os.environ["DPF_SCALE_FACTOR"] = "2"
        os.makedirs(os.path.join(work, "scale"), exist_ok=True)
        scaled = wt.Window(os.path.abspath(args.host), os.path.join(work, "scale"), display)
        try:
            check((scaled.width, scaled.height) == (1800, 1300),
                  "at scale 2 the editor opens at 1800 x 1300 (got %dx%d)" % (scaled.width, scaled.height))
        finally:
            scaled.quit()
    finally:
        xvfb.terminate()
        xvfb.wait()
    return xtest.finish()


if __name__ == "__main__":
    sys.exit(main())
