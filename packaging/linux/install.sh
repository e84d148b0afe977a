#!/bin/sh
# SPDX-License-Identifier: ISC
# Installs Brinmoor Assistant from this folder.
#   ./install.sh              into your own folders: ~/.vst3, ~/.clap, ~/.lv2, ~/.local/bin
#                             (and the manual pages into ~/.local/share/man)
#   sudo ./install.sh --system   for every user: /usr/local/lib/vst3, /usr/local/lib/lv2,
#                             /usr/lib/clap (CLAP hosts look nowhere else), /usr/local/bin
#   ./install.sh --uninstall  removes what the same kind of install put there
#                             (add --system for a system install)
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
system=no
action=install
for arg in "$@"; do
  case "$arg" in
    --system) system=yes ;;
    --uninstall) action=uninstall ;;
    -h | --help) sed -n '3,9s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "Unknown option: $arg (use --system, --uninstall or --help)" >&2; exit 2 ;;
  esac
done

if [ "$system" = yes ]; then
  vst3=/usr/local/lib/vst3 clap=/usr/lib/clap lv2=/usr/local/lib/lv2 bin=/usr/local/bin
  man=/usr/local/share/man/man1
else
  : "${HOME:?HOME is not set}"
  vst3="$HOME/.vst3" clap="$HOME/.clap" lv2="$HOME/.lv2" bin="$HOME/.local/bin"
  man="$HOME/.local/share/man/man1"
fi

# What goes where: source in this folder, destination folder.
items="plugins/Brinmoor-Assistant.vst3 $vst3
plugins/Brinmoor-Assistant.clap $clap
plugins/Brinmoor-Assistant.lv2 $lv2
bin/brinmoor $bin
bin/brinmoor-assistant $bin
man/brinmoor.1 $man
man/brinmoor-assistant.1 $man"

echo "$items" | while read -r item dest; do
  target="$dest/$(basename "$item")"
  if [ "$action" = uninstall ]; then
    if [ -e "$target" ]; then rm -rf "$target" && echo "removed   $target"; fi
  else
    mkdir -p "$dest"
    rm -rf "$target"
    cp -R "$here/$item" "$target"
    echo "installed $target"
  fi
done

if [ "$action" = install ] && [ "$system" = no ]; then
  case ":$PATH:" in
    *":$bin:"*) ;;
    *) echo "Note: $bin is not in your PATH; add it to run brinmoor and brinmoor-assistant by name." ;;
  esac
fi
