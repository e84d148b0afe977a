#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Runs `brinmoor propose` of two builds (the Linux one, and the Windows one under Wine) on the same
# phrases and settings and requires byte-identical results: the exported .mid files and the note
# texts (--texts, every double at 12 significant digits). Phrases: the committed MIDI corpus under a
# few settings, and seeded random phrases with a settings line per folder (cli-random-phrases.py).
# Prints the number of cases compared (phrase and settings pairs that gave files on both sides).
#
#   compare-cli-builds.sh LINUX_BRINMOOR WORK_DIR wine build/bin/brinmoor.exe
# (the Windows command comes last, one word per argument, so paths may hold spaces)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux="$(realpath "$1")"
work="$2"
shift 2
windows=("$@")
rm -rf "$work"
mkdir -p "$work"
cp -r "$root/tests/formats/corpus" "$work/corpus"
python3 "$root/scripts/cli-random-phrases.py" "$work/random" --seed "${BRINMOOR_COMPARE_SEED:-17}"
cd "$work"

# Each batch: a folder of phrases and its options, once per build. Paths stay relative, so both
# builds see the same names.
batches=()
corpus_settings=(
  ""
  "--style Tensa --seed 42 --chords --swing 35 --preserve 30"
  "--key Re --scale Dorica --quantize 100 --length 150 --chords --mode melody"
  "--style Ritmica --tempo 87.5 --correct 30 --preserve 0 --seed 9999 --chords"
)
for i in "${!corpus_settings[@]}"; do
  batches+=("corpus c$i ${corpus_settings[$i]}")
done
while read -r group options; do
  batches+=("random/$group $group $options")
done <random/settings.txt

for batch in "${batches[@]}"; do
  read -r -a words <<<"$batch"
  folder="${words[0]}" name="${words[1]}" options=("${words[@]:2}")
  # A batch with refused files (the corpus's faulty ones) exits with 1; the files are compared.
  "$linux" propose "$folder" --out "linux/$name" --texts "${options[@]}" >"linux-$name.txt" 2>&1 || true
  "${windows[@]}" propose "$folder" --out "windows/$name" --texts "${options[@]}" >"windows-$name.txt" 2>&1 || true
done

if ! diff -r -q linux windows; then
  echo "The Windows build's proposals differ from the Linux build's (in $work)"
  exit 1
fi
cases=$(find linux -name original.notes.txt | wc -l)
files=$(find linux -type f | wc -l)
if [ "$cases" -lt 300 ]; then
  echo "Only $cases cases gave proposals; expected a few hundred"
  exit 1
fi
echo "brinmoor propose, Linux and Windows builds: $cases cases ($files files) byte-identical"
