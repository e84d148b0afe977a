#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""File dialogs stay above the window that holds the editor.

Under Xvfb with a window manager (openbox), editor-window-host embeds the editor in a top-level
window of its own, as a DAW's plug-in window does, beside a second top-level window. For DPF's own
X11 browser (IMPORTAR .MID) and for kdialog (GUARDAR .MID without the desktop portal; zenity 3.44
ignores the owner it is given):
  - the dialog's WM_TRANSIENT_FOR names the host's top-level window, not the embedded editor
    (a window the window manager does not manage);
  - after a click on the other top-level window, the window manager's stacking order
    (_NET_CLIENT_LIST_STACKING) still has the dialog above the top-level window.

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


def check_owner(window, dialog, what):
    toplevel = int(window.snapshot()["toplevel"])
    other = int(window.snapshot()["other"])
    owner = window_ids(xprop(window, "-id", dialog, "WM_TRANSIENT_FOR"))
    check(owner == [toplevel], "%s: WM_TRANSIENT_FOR names the host's top-level window 0x%x (got %s)"
          % (what, toplevel, " ".join("0x%x" % w for w in owner) or "none"))

    # A click on another top-level window raises it; the dialog stays above its owner.
    window.xdotool("mousemove", "--window", str(other), "40", "40")
    window.xdotool("click", "1")
    deadline = time.time() + 10
    order = stacking(window)
    while time.time() < deadline and not (other in order and order.index(other) == len(order) - 1):
        time.sleep(0.1)
        order = stacking(window)
    dialog_id = int(dialog)
    if not check(dialog_id in order and toplevel in order,
                 "%s: the window manager lists the dialog and the top-level window (%s)" % (what, order)):
        return
    check(order.index(dialog_id) > order.index(toplevel),
          "%s: after a click on another window the dialog is still above the top-level window (stacking %s)"
          % (what, " ".join("0x%x" % w for w in order)))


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

        # zenity 3.44 (Debian 12) is left out: it takes --attach but sets no WM_TRANSIENT_FOR on its
        # file dialog, whatever window it is given.
        for program in ("kdialog",):
            window.send("env PATH " + program_folder(window, [program]))
            window.click(700, 676)  # GUARDAR .MID
            dialog = find_window(window, "Exportar MIDI", timeout=30)
            if check(dialog is not None, "GUARDAR .MID opens %s" % program):
                time.sleep(1.0)  # mapped and managed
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
