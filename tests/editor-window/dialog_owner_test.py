#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""File dialogs stay above the window that holds the editor.

Under Xvfb with a window manager (openbox), editor-window-host embeds the editor in a top-level
window of its own, as a DAW's plug-in window does, beside a second top-level window. For DPF's own
X11 browser (IMPORTAR .MID) and for zenity and kdialog (GUARDAR .MID without the desktop portal;
zenity 3.44 takes the owner it is given but never names it, so the editor names it on zenity's
window once that shows):
  - the dialog's WM_TRANSIENT_FOR names the host's top-level window, not the embedded editor
    (a window the window manager does not manage);
  - after a click on the other top-level window, the window manager's stacking order
    (_NET_CLIENT_LIST_STACKING) still has the dialog above the top-level window; and after a click
    on the top-level window itself, too (a dialog the window manager does not take as its
    transient sinks below it there).

Exit status 0 when every check passes; each failure is printed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

import window_test
from window_test import Window, check, find_window, program_folder


# A point of the host's top-level window (1000 x 720) outside the editor it holds (900 x 650 at
# its top left).
TOPLEVEL_MARGIN = (960, 700)


def xprop(window, *args):
    result = subprocess.run(["xprop", *args], env=window.env, capture_output=True, text=True)
    return result.stdout if result.returncode == 0 else ""


def window_ids(text):
    """The window ids of an xprop line such as 'WM_TRANSIENT_FOR(WINDOW): window id # 0x400007'."""
    ids = []
    for word in text.replace(",", " ").split():
        if word.startswith("0x"):
            ids.append(int(word, 16))
    return ids


def start_window_manager(display, work):
    env = dict(os.environ, DISPLAY=display)
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                               stderr=open(os.path.join(work, "openbox.log"), "w"))
    deadline = time.time() + 20
    while time.time() < deadline:
        probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                               text=True)
        if window_ids(probe.stdout):
            return manager
        time.sleep(0.2)
    manager.kill()
    raise RuntimeError("openbox did not start\n" + window_test.read_text(os.path.join(work, "openbox.log")))


def stacking(window):
    return window_ids(xprop(window, "-root", "_NET_CLIENT_LIST_STACKING"))


def wait_managed(window, dialog):
    """A window found by its name may not be mapped yet: waits until the window manager lists it."""
    deadline = time.time() + 10
    while time.time() < deadline and int(dialog) not in stacking(window):
        time.sleep(0.1)


def check_owner(window, dialog, what):
    toplevel = int(window.snapshot()["toplevel"])
    other = int(window.snapshot()["other"])
    # The editor names the owner on a dialog program's window after it shows.
    deadline = time.time() + 10
    owner = window_ids(xprop(window, "-id", dialog, "WM_TRANSIENT_FOR"))
    while time.time() < deadline and owner != [toplevel]:
        time.sleep(0.1)
        owner = window_ids(xprop(window, "-id", dialog, "WM_TRANSIENT_FOR"))
    check(owner == [toplevel], "%s: WM_TRANSIENT_FOR names the host's top-level window 0x%x (got %s)"
          % (what, toplevel, " ".join("0x%x" % w for w in owner) or "none"))

    # A click on another top-level window raises it; the dialog stays above its owner.
    order = click_and_wait(window, other, 40, 40, lambda order: order.index(other) == len(order) - 1)
    dialog_id = int(dialog)
    if not check(dialog_id in order and toplevel in order,
                 "%s: the window manager lists the dialog and the top-level window (%s)" % (what, order)):
        return
    check(order.index(dialog_id) > order.index(toplevel),
          "%s: after a click on another window the dialog is still above the top-level window (stacking %s)"
          % (what, " ".join("0x%x" % w for w in order)))

    # A click on the plug-in's top-level window itself, beside the editor, raises it; the window
    # manager raises the dialog with its owner only when it takes it as that window's transient.
    if not check(move_off(window, dialog, toplevel, TOPLEVEL_MARGIN),
                 "%s: the dialog moves off the point of the top-level window to click" % what):
        return
    order = click_and_wait(window, toplevel, TOPLEVEL_MARGIN[0], TOPLEVEL_MARGIN[1],
                           lambda order: order.index(toplevel) > order.index(other))
    check(dialog_id in order and toplevel in order and order.index(dialog_id) > order.index(toplevel),
          "%s: after a click on the top-level window the dialog is still above it (stacking %s)"
          % (what, " ".join("0x%x" % w for w in order)))


def geometry(window, wid):
    shell = window.xdotool("getwindowgeometry", "--shell", str(wid), check_result=False)
    values = dict(line.split("=") for line in shell.split() if "=" in line)
    return tuple(int(values.get(key, "0")) for key in ("X", "Y", "WIDTH", "HEIGHT"))


def move_off(window, dialog, toplevel, point):
    """Moves the dialog to the screen's top left corner, as a user drags it out of the way, until
    the point of the top-level window is outside it (zenity's dialog is larger than the window)."""
    tx, ty, _, _ = geometry(window, toplevel)
    px, py = tx + point[0], ty + point[1]
    window.xdotool("windowmove", str(dialog), "0", "0", check_result=False)
    deadline = time.time() + 10
    while time.time() < deadline:
        x, y, width, height = geometry(window, dialog)
        if not (x <= px < x + width and y <= py < y + height):
            return True
        time.sleep(0.1)
    return False


def click_and_wait(window, target, x, y, raised):
    """Clicks a top-level window and waits until the window manager's stacking order shows it
    raised; returns that order."""
    window.xdotool("mousemove", "--window", str(target), str(x), str(y))
    window.xdotool("click", "1")
    deadline = time.time() + 10
    order = stacking(window)
    while time.time() < deadline and not (target in order and raised(order)):
        time.sleep(0.1)
        order = stacking(window)
    return order


def close_dialog(window, dialog, name):
    """Escape, typed into the focused dialog (some dialogs ignore keys sent to a window)."""
    deadline = time.time() + 10
    while time.time() < deadline and find_window(window, name, timeout=0.2) is not None:
        window_test.focus(window, dialog, timeout=2.0)
        window.xdotool("key", "Escape", check_result=False)
        time.sleep(0.5)
    check(find_window(window, name, timeout=0.5) is None, "the dialog %s closes" % name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xprop", "openbox"):
        if shutil.which(tool) is None:
            print("missing " + tool + " (scripts/packages/editor.txt)")
            return 1

    os.makedirs(args.work, exist_ok=True)
    xvfb, display = window_test.start_xvfb(args.work)
    manager = None
    window = None
    try:
        manager = start_window_manager(display, args.work)
        window = Window(os.path.abspath(args.host), os.path.abspath(args.work), display, embed=True)
        check(int(window.snapshot()["toplevel"]) != int(window.wid), "the editor is embedded in the host's window")

        # IMPORTAR .MID: DPF's own X11 browser, without the desktop portal. The first click on a
        # window the manager has not focused yet may only focus it.
        window.click(100, 126)
        dialog = find_window(window, "Importar MIDI", timeout=5.0)
        if dialog is None:
            window.click(100, 126)
            dialog = find_window(window, "Importar MIDI")
        if check(dialog is not None, "IMPORTAR .MID opens DPF's browser"):
            check_owner(window, dialog, "DPF's browser")
            close_dialog(window, dialog, "Importar MIDI")

        for program in ("zenity", "kdialog"):
            window.send("env PATH " + program_folder(window, [program]))
            window.click(700, 676)  # GUARDAR .MID
            dialog = find_window(window, "Exportar MIDI", timeout=30)
            if check(dialog is not None, "GUARDAR .MID opens %s" % program):
                wait_managed(window, dialog)
                check_owner(window, dialog, program)
                close_dialog(window, dialog, "Exportar MIDI")
    finally:
        if window is not None:
            window.quit()
        if manager is not None:
            manager.terminate()
            manager.wait()
        xvfb.terminate()
        xvfb.wait()
    if window_test.failures:
        print("%d check(s) failed" % len(window_test.failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
