#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Pictures of the real editor for the guide (scripts/screenshots.sh runs this).

Opens the plug-in's window in editor-window-host under its own Xvfb with Mesa's software OpenGL,
imports the example phrase, locks its first three notes, generates the proposals and selects
"1 / CERCANA"; then photographs the window at its default size (900 x 650) and at twice that
(1800 x 1300). Each picture is taken once the window has stopped changing, reduced to a small
palette (the editor draws with a dozen flat colours and their anti-aliased edges) and written
losslessly optimised, so the same build gives the same files.
"""

import argparse
import os
import subprocess
import sys
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "editor-window"))
import window_test  # noqa: E402  (the window tests' host driver)
import xtest  # noqa: E402

SIZES = {"editor.png": (900, 650), "editor-2x.png": (1800, 1300)}
LOCKED_NOTES = 3
PALETTE_COLOURS = 48


def prepare_phrase(window, phrase):
    """Import, lock the first notes, generate, select the first proposal."""
    window.send("state source " + phrase)
    s = window.wait_for(lambda s: s["param"].get(19) == 1 and s.get("view"), "the phrase imported (status 1)")
    source, _, _ = window_test.view_notes(s["view"])
    if not source:
        raise RuntimeError("the example phrase did not import: " + s.get("info", ""))
    for note in source[:LOCKED_NOTES]:
        window.send("state action lock:%d" % note[3])
    window.wait_for(lambda s: len(s.get("locks", "").split()) == LOCKED_NOTES, "the locks")
    window.send("state generate 1")
    window.wait_for(lambda s: s["param"].get(19) == 3, "the proposals (status 3)")
    window.send("param 13 1")
    window.wait_for(lambda s: s["param"].get(13) == 1, "variant 1 selected")


def resize(window, size):
    # To the top left corner first: a window that reaches past the screen is photographed cut.
    window.xdotool("windowmove", "--sync", window.wid, "0", "0")
    if not window.resize(*size):
        raise RuntimeError("the window did not take the size %dx%d" % size)


def steady_picture(window, size, timeout=30.0):
    """A screenshot equal to the one before it, half a second apart: the polls have landed."""
    previous = None
    deadline = time.time() + timeout
    while time.time() < deadline:
        image = window.screenshot("shot.png")
        if image.size == size and previous is not None and image.tobytes() == previous.tobytes():
            return image
        previous = image
        time.sleep(0.5)
    raise RuntimeError("the window kept changing for %.0f s" % timeout)


def save_small(image, path):
    image.quantize(colors=PALETTE_COLOURS, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE).save(path)
    subprocess.run(["optipng", "-quiet", "-o5", "-strip", "all", path], check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--phrase", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    os.makedirs(args.out, exist_ok=True)
    # Big enough for the doubled window.
    xvfb, display = xtest.start_xvfb(args.work, "2000x1500x24")
    window = None
    try:
        window = window_test.Window(os.path.abspath(args.host), os.path.abspath(args.work), display)
        prepare_phrase(window, os.path.abspath(args.phrase))
        for name, size in SIZES.items():
            resize(window, size)
            save_small(steady_picture(window, size), os.path.join(args.out, name))
            print("%s %dx%d, %d bytes" % (name, size[0], size[1], os.path.getsize(os.path.join(args.out, name))))
    finally:
        if window is not None:
            window.quit()
        xvfb.terminate()
        xvfb.wait()
    if xtest.failures:
        print("failed: " + "; ".join(xtest.failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
