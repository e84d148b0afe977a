# SPDX-License-Identifier: ISC
# shellcheck shell=bash
# The archive checks of scripts/check-packages.sh (sourced; uses its ok, fail and $work).

# install.sh from the Linux archive, into a temporary HOME and out of it again.
check_install_sh() {
  local tarball="$1" version="$2" tmp home out left
  tmp="$(mktemp -d "$work/install-sh.XXXXXX")"
  home="$tmp/home"
  mkdir -p "$home"
  tar -C "$tmp" -xzf "$tarball"
  local folder
  folder="$tmp/$(basename "$tarball" .tar.gz)"
  if ! HOME="$home" sh "$folder/install.sh" >"$tmp/install.log" 2>&1; then
    fail "install.sh: $(tail -n 5 "$tmp/install.log")"
    return
  fi
  local expected=(.vst3/Brinmoor-Assistant.vst3/Contents/x86_64-linux/Brinmoor-Assistant.so
    .clap/Brinmoor-Assistant.clap .lv2/Brinmoor-Assistant.lv2/manifest.ttl .local/bin/brinmoor
    .local/bin/brinmoor-assistant .local/share/man/man1/brinmoor.1)
  local f missing=""
  for f in "${expected[@]}"; do [ -f "$home/$f" ] || missing+=" ~/$f"; done
  if [ -z "$missing" ]; then ok "install.sh installs into ~/.vst3 ~/.clap ~/.lv2 ~/.local/bin ($(find "$home" -type f | wc -l) files)"; else fail "install.sh left out:$missing"; fi
  out="$("$home/.local/bin/brinmoor" --version 2>&1 || true)"
  [ "$out" = "brinmoor $version" ] && ok "the installed brinmoor --version: $out" || fail "installed brinmoor --version: $out"
  HOME="$home" sh "$folder/install.sh" --uninstall >>"$tmp/install.log" 2>&1 || fail "install.sh --uninstall failed"
  left="$(cd "$home" && find . -type f)"
  if [ -z "$left" ]; then ok "install.sh --uninstall removes every file"; else fail "install.sh --uninstall left: $left"; fi
  rm -rf "$tmp"
}

# The Windows archive: the module checks on its files, and brinmoor.exe under Wine in a prefix
# of its own inside the check folder (no display, no Mono or Gecko installers).
check_windows_zip() {
  local zip="$1" version="$2" tmp folder out
  tmp="$(mktemp -d "$work/windows-zip.XXXXXX")"
  python3 -m zipfile -e "$zip" "$tmp/"
  folder="$tmp/$(basename "$zip" .zip)"
  # check-windows-modules.sh reads <build>/bin.
  ln -s "$folder" "$tmp/bin"
  if bash scripts/check-windows-modules.sh "$tmp" >"$tmp/modules.log" 2>&1; then
    ok "the zip's VST3 and CLAP modules pass check-windows-modules.sh"
  else
    fail "check-windows-modules.sh on the zip:"
    cat "$tmp/modules.log"
  fi
  (
    unset DISPLAY WAYLAND_DISPLAY
    export WINEPREFIX="$work/wine-prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
    timeout 300 wineboot --init >"$work/wineboot.log" 2>&1 || true
    out="$(timeout 120 wine "$folder/brinmoor.exe" --version 2>&1 | tr -d '\r')"
    if [ "$out" = "brinmoor $version" ]; then ok "brinmoor.exe --version under Wine: $out"; else echo "FAIL brinmoor.exe --version under Wine: $out"; exit 1; fi
  ) || failures=$((failures + 1))
  rm -rf "$tmp"
}
