#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Installs every Debian package listed in scripts/packages/*.txt that is not installed yet; with
# arguments, the lists they name instead (relative to scripts/packages, e.g. manual/ardour.txt,
# the packages of the scripts that are run by hand). Runs as root, or through sudo when available.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

lists=("$here"/packages/*.txt)
if [ $# -gt 0 ]; then lists=("${@/#/$here/packages/}"); fi
mapfile -t wanted < <(cat "${lists[@]}" | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
