#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The DPF patch series (cmake/dpf-patches) as a git history, so patches are edited as code and
# regenerated, never edited by hand (line numbers and context come from git).
#
#   scripts/dpf-patches.sh tree DIR     DIR becomes a git repository: Debian's DPF (/usr/share/dpf,
#                                       or $DPF_ROOT) as the commit tagged dpf-base, then one commit
#                                       per patch, in name order; its subject is the patch's file
#                                       name without .patch and its body the patch's header.
#   scripts/dpf-patches.sh export DIR   rewrites cmake/dpf-patches/*.patch from the commits after
#                                       dpf-base in DIR: one file per commit, named after its
#                                       subject, the commit body as its header. Patches that are no
#                                       longer commits are deleted.
#   scripts/dpf-patches.sh check        makes the tree in a temporary folder and exports it into a
#                                       second one: fails when a patch does not apply or when
#                                       cmake/dpf-patches differs from what export writes (run
#                                       tree, then export, to refresh it).
#
# cmake/dpf-patches/README.md tells the whole round trip.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
patches="$here/cmake/dpf-patches"
dpf_root="${DPF_ROOT:-/usr/share/dpf}"

usage() {
  sed -n '3,18p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# git in the patch tree, independent of the user's configuration (prefixes, colours, renames).
tgit() {
  git -C "$tree" -c core.quotepath=off -c diff.noprefix=false -c diff.mnemonicPrefix=false \
    -c color.ui=false -c user.name="dpf-patches" -c user.email="dpf-patches@localhost" "$@"
}

# The header of a patch file: everything before its first diff.
patch_header() {
  awk '/^(diff --git |--- )/ { exit } { print }' "$1"
}

make_tree() {
  tree="$1"
  [[ -e "$tree" && -n "$(ls -A "$tree" 2>/dev/null)" ]] && { echo "$tree exists and is not empty" >&2; exit 1; }
  [[ -f "$dpf_root/distrho/DistrhoPlugin.hpp" ]] || { echo "no DPF at $dpf_root" >&2; exit 1; }
  mkdir -p "$tree"
  cp -a "$dpf_root/." "$tree/"
  tgit init -q
  tgit add -A
  tgit commit -q -m "Debian's DPF from $dpf_root"
  tgit tag dpf-base
  local p name
  for p in "$patches"/*.patch; do
    name="$(basename "$p" .patch)"
    # The same program and options as cmake/BrinmoorDpf.cmake; no backup files in the tree.
    if ! patch -d "$tree" -p1 --forward --no-backup-if-mismatch -i "$p" >"$tree/.patch-log" 2>&1; then
      cat "$tree/.patch-log" >&2
      echo "$name does not apply" >&2
      exit 1
    fi
    if grep -qE "offset|fuzz" "$tree/.patch-log"; then
      echo "$name applies only with offsets or fuzz (export refreshes it):" >&2
      sed 's/^/  /' "$tree/.patch-log" >&2
    fi
    rm -f "$tree/.patch-log"
    tgit add -A
    { echo "$name"; echo; patch_header "$p"; } | tgit commit -q --cleanup=verbatim -F -
  done
  echo "$tree: dpf-base and $(tgit rev-list --count dpf-base..HEAD) patch commits"
}

export_tree() {
  tree="$1"
  local out="${2:-$patches}"
  tgit rev-parse -q --verify dpf-base >/dev/null || { echo "$tree has no dpf-base tag (make it with tree)" >&2; exit 1; }
  [[ -z "$(tgit status --porcelain)" ]] || { echo "$tree has uncommitted changes" >&2; exit 1; }
  local commits c name
  commits="$(tgit rev-list --reverse --no-merges dpf-base..HEAD)"
  [[ -n "$commits" ]] || { echo "no commits after dpf-base in $tree" >&2; exit 1; }
  local names=""
  for c in $commits; do
    name="$(tgit log -1 --format=%s "$c")"
    [[ "$name" =~ ^[0-9][0-9]-[a-z0-9-]+$ ]] || { echo "commit $c: subject '$name' is not NN-name" >&2; exit 1; }
    [[ " $names " != *" $name "* ]] || { echo "two commits are named $name" >&2; exit 1; }
    names="$names $name"
  done
  mkdir -p "$out"
  rm -f "$out"/*.patch
  for c in $commits; do
    name="$(tgit log -1 --format=%s "$c")"
    {
      tgit log -1 --format=%b "$c" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
      echo
      # No index lines: blob hashes would change the file whenever DPF's copy changes.
      tgit diff --no-renames --no-ext-diff --src-prefix=a/ --dst-prefix=b/ "$c^" "$c" | grep -v '^index '
    } >"$out/$name.patch"
  done
  echo "wrote $(wc -w <<<"$names") patches into $out"
}

check_series() {
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  (make_tree "$work/tree") >/dev/null
  tree="$work/tree"
  export_tree "$work/tree" "$work/exported" >/dev/null
  if ! diff -r -q "$work/exported" "$patches" --exclude=README.md >/dev/null; then
    echo "cmake/dpf-patches differs from what export writes; refresh it:" >&2
    echo "  scripts/dpf-patches.sh tree DIR && scripts/dpf-patches.sh export DIR" >&2
    diff -r -u "$patches" "$work/exported" --exclude=README.md | head -40 >&2
    exit 1
  fi
  echo "the $(ls "$patches"/*.patch | wc -l) patches apply cleanly to $dpf_root and are as export writes them"
}

case "${1:-}" in
  tree) [[ $# -eq 2 ]] || usage; make_tree "$2" ;;
  export) [[ $# -eq 2 ]] || usage; export_tree "$2" ;;
  check) [[ $# -eq 1 ]] || usage; check_series ;;
  *) usage ;;
esac
