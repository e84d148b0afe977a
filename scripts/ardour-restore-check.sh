#!/bin/bash
# SPDX-License-Identifier: ISC
# Reopens Brinmoor Assistant projects in Ardour 7 (headless: ardour7-lua with the Dummy backend),
# LV2 and VST3: a project with an imported phrase, non-default settings and two locks, reopened
# again and again with the source file changed on disk, and a crafted project with an `export`
# state, which must write nothing. Not part of CI (Ardour is large); run it by hand:
#   scripts/ardour-restore-check.sh [build folder] [reloads per format]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
reloads="${2:-20}"
bash "$here/install-deps.sh" manual/ardour.txt
command -v ardour7-lua >/dev/null || { echo "ardour7-lua not found: install Debian's ardour" >&2; exit 2; }
exec python3 "$here/ardour/restore_check.py" "$(cd "$build/bin" && pwd)" "$reloads"
