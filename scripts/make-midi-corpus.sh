#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Rebuilds tests/formats/corpus/: Standard MIDI Files written by other programs from the sources
# in tests/formats/corpus-src (abc2midi for .abc tunes, LilyPond for .ly scores, csvmidi for .csv
# event lists, python3-mido for unusual but valid files). The corpus is kept in the repository;
# run this only to change it. Installs the Debian packages it needs when they are missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="$root/tests/formats/corpus-src"
out="$root/tests/formats/corpus"

need=()
for p in abcmidi lilypond midicsv python3-mido; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -f "$out"/*.mid

for f in "$src"/*.abc; do
  abc2midi "$f" -o "$out/abc-$(basename "$f" .abc).mid" >/dev/null
done
for f in "$src"/*.ly; do
  name="$(basename "$f" .ly)"
  (cd "$work" && lilypond -s -o "$work/$name" "$f")
  mv "$work/$name.midi" "$out/lilypond-$name.mid"
done
for f in "$src"/*.csv; do
  csvmidi "$f" "$out/csvmidi-$(basename "$f" .csv).mid"
done
mkdir -p "$work/mido"
/usr/bin/python3 "$src/unusual_files.py" "$work/mido"
for f in "$work"/mido/*.mid; do
  mv "$f" "$out/mido-$(basename "$f")"
done
echo "$(ls "$out" | wc -l) files in $out"
