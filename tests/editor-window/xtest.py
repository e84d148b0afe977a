# SPDX-License-Identifier: ISC
"""What the programs that drive real windows under Xvfb share: the editor-window tests here,
scripts/screenshots.py and scripts/ardour/drag_check.py (those import it by path).

A display of their own, checks that print and collect their failures, waits with a deadline and
windows looked up by name. Standard library only: the Ardour script runs under whatever python3
comes first in PATH, which may lack PIL.
"""

import os
import subprocess
import time

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def finish():
    """The exit status of a run of checks, with its last line."""
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


def poll(condition, timeout, interval=0.1):
    """condition()'s first true answer before the deadline, else its last answer."""
    deadline = time.time() + timeout
    while True:
        answer = condition()
        if answer or time.time() >= deadline:
            return answer
        time.sleep(interval)


def read_text(path):
    try:
        with open(path, errors="replace") as f:
            return f.read().rstrip() or "(empty)"
    except OSError as error:
        return "(unreadable: %s)" % error


def start_xvfb(work, screen="1600x1200x24"):
    """A virtual display of our own, as (process, DISPLAY); its log goes to WORK/xvfb.log, or
    nowhere when work is None."""
    log_path = os.path.join(work, "xvfb.log") if work is not None else None
    read_end, write_end = os.pipe()
    # -noreset: by default the server resets whenever its last client leaves, and a client that
    # connects meanwhile is refused. Before the host holds its connection the xdotool searches
    # come and go, so the host's own connection could be refused (DPF then crashes).
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp",
                             "-noreset"], pass_fds=(write_end,),
                            stderr=open(log_path, "w") if log_path else subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start (status %s)\n%s" %
                               (xvfb.wait(), read_text(log_path) if log_path else ""))
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def windows_named(name, env=None, timeout=10.0, interval=0.2):
    """The ids of the windows whose name holds `name`, once there is one; [] when none came in
    time. env=None: the display of this process's environment."""
    def search():
        result = subprocess.run(["xdotool", "search", "--name", name], env=env, capture_output=True, text=True)
        return result.stdout.split()
    return poll(search, timeout, interval)
