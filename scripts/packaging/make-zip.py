#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Builds the Windows archive: the VST3 bundle folder, the .clap, brinmoor.exe (all stripped), a
plain-text note on where each goes, the licenses and the guide. Entries in name order, every one
dated SOURCE_DATE_EPOCH (UTC) with fixed attributes, so two runs give the same bytes.

    make-zip.py BUILD_DIR VERSION WORK_DIR DIST_DIR
"""

import os
import shutil
import subprocess
import sys
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STRIP = "x86_64-w64-mingw32-strip"


def stage_files(build, stage):
    """Copies the deliverables and texts into the stage folder."""
    os.makedirs(stage)
    shutil.copytree(os.path.join(build, "bin", "Brinmoor-Assistant.vst3"),
                    os.path.join(stage, "Brinmoor-Assistant.vst3"))
    for name in ("Brinmoor-Assistant.clap", "brinmoor.exe"):
        shutil.copy(os.path.join(build, "bin", name), os.path.join(stage, name))
    for folder, _, files in os.walk(stage):
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                if f.read(2) == b"MZ":
                    subprocess.run([STRIP, "--strip-unneeded", path], check=True)
    # Plain texts with Windows line ends, which every Windows editor shows as lines.
    texts = {"README.txt": "packaging/windows/README.txt", "LICENSE.txt": "packaging/debian/copyright"}
    guide = os.path.join(ROOT, "docs", "guide.md")
    if os.path.exists(guide):
        texts["guide.md"] = "docs/guide.md"
        images = os.path.join(ROOT, "docs", "images")
        if os.path.isdir(images):
            shutil.copytree(images, os.path.join(stage, "images"))
    for name, source in texts.items():
        with open(os.path.join(ROOT, source), encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(stage, name), "w", encoding="utf-8", newline="\r\n") as f:
            f.write(text)


def entries(stage, prefix):
    """(archive name, path or None for a folder) in name order."""
    out = []
    for folder, dirs, files in os.walk(stage):
        rel = os.path.relpath(folder, stage)
        base = prefix if rel == "." else prefix + "/" + rel.replace(os.sep, "/")
        out.append((base + "/", None))
        out += [(base + "/" + name, os.path.join(folder, name)) for name in files]
    return sorted(out)


def write_zip(stage, prefix, target):
    stamp = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))
    date_time = (max(stamp.tm_year, 1980),) + tuple(stamp[1:6])
    with zipfile.ZipFile(target, "w") as archive:
        for name, path in entries(stage, prefix):
            info = zipfile.ZipInfo(name, date_time)
            info.create_system = 0  # MS-DOS attributes, as Windows' own zip writes them
            if path is None:
                info.external_attr = 0x10  # folder
                archive.writestr(info, b"")
                continue
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)


def main():
    build, version, work, dist = sys.argv[1:5]
    prefix = "brinmoor-assistant-%s-windows-x64" % version
    shutil.rmtree(work, ignore_errors=True)
    stage = os.path.join(work, prefix)
    stage_files(build, stage)
    write_zip(stage, prefix, os.path.join(dist, prefix + ".zip"))


if __name__ == "__main__":
    main()
