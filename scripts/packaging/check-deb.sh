# SPDX-License-Identifier: ISC
# shellcheck shell=bash
# The .deb checks of scripts/check-packages.sh (sourced; uses its ok, fail and $work).

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# The Debian mirror apt is configured with here (deb822 or one-line sources), else Debian's own.
apt_mirror() {
  local mirror
  mirror="$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs: *\(\S*\/debian\)\/\?$/\1/p' | head -n1)"
  [ -n "$mirror" ] || mirror="$(sed -n 's/^deb \+\(\S*\/debian\)\/\? \+bookworm .*/\1/p' /etc/apt/sources.list 2>/dev/null | head -n1)"
  echo "${mirror:-http://deb.debian.org/debian}"
}

# A clean Debian 12 minbase root in $1, unpacked from the cached tarball (made on the first run).
make_clean_root() {
  local dir="$1" cache="$work/bookworm-minbase.tar.gz"
  if [ ! -s "$cache" ]; then
    echo "Making a Debian 12 minbase root from $(apt_mirror) (first run only; cached in $cache)"
    $sudo rm -rf "$work/debootstrap"
    $sudo debootstrap --variant=minbase bookworm "$work/debootstrap" "$(apt_mirror)" >"$work/debootstrap.log" 2>&1 ||
      { tail -n 20 "$work/debootstrap.log"; return 1; }
    $sudo tar --numeric-owner -C "$work/debootstrap" -czf "$cache.part" .
    mv "$cache.part" "$cache"
    $sudo rm -rf "$work/debootstrap"
  fi
  $sudo rm -rf "$dir"
  mkdir -p "$dir"
  $sudo tar --numeric-owner -C "$dir" -xzf "$cache"
  $sudo cp /etc/resolv.conf "$dir/etc/resolv.conf"
  $sudo mount -t proc proc "$dir/proc"
}

# Runs a command inside the root with a plain environment.
in_root() {
  $sudo chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

# Every path of the root but the volatile ones (apt's and dpkg's own records, logs, caches).
root_files() {
  in_root find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /run \
    -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log \) -prune -o -print | sort
}

check_lintian() {
  local deb="$1" report errors warnings
  report="$(lintian --display-level '>=warning' --info "$deb" 2>&1 || true)"
  errors="$(grep -c '^E: ' <<<"$report" || true)"
  warnings="$(grep -c '^W: ' <<<"$report" || true)"
  grep -E '^[EW]: ' <<<"$report" || true
  if [ "$errors" -eq 0 ]; then ok "lintian: $errors errors, $warnings warnings"; else fail "lintian: $errors errors"; fi
}

# The modules as the repo's test hosts load them from /usr/lib, inside the root: the hosts need
# only the C and C++ runtimes, which the package's dependencies bring.
check_hosts_in_root() {
  local version="$1" out
  $sudo mkdir -p "$chroot_dir/tmp/hosts"
  $sudo cp build-release/tools/hosts/clap-host "$(find build-release/tools/hosts -type f -name vst3-host | head -n1)" \
    "$chroot_dir/tmp/hosts/"
  if out="$(in_root /tmp/hosts/clap-host --describe /usr/lib/clap/Brinmoor-Assistant.clap 2>&1)" &&
    grep -q "$version" <<<"$out"; then
    ok "clap-host loads /usr/lib/clap/Brinmoor-Assistant.clap ($(grep -c . <<<"$out") lines of description)"
  else
    fail "clap-host --describe /usr/lib/clap/Brinmoor-Assistant.clap: $(tail -n 5 <<<"$out")"
  fi
  if out="$(in_root /tmp/hosts/clap-host --presets /usr/lib/clap/Brinmoor-Assistant.clap 2>&1)" &&
    [ "$(grep -c 'load key' <<<"$out")" -eq 4 ]; then
    ok "clap-host finds the four presets"
  else
    fail "clap-host --presets: $(tail -n 5 <<<"$out")"
  fi
  if out="$(in_root /tmp/hosts/vst3-host --describe /usr/lib/vst3/Brinmoor-Assistant.vst3 2>&1)" &&
    grep -q "$version" <<<"$out"; then
    ok "vst3-host loads /usr/lib/vst3/Brinmoor-Assistant.vst3 ($(grep -c . <<<"$out") lines of description)"
  else
    fail "vst3-host --describe /usr/lib/vst3/Brinmoor-Assistant.vst3: $(tail -n 5 <<<"$out")"
  fi
  $sudo rm -rf "$chroot_dir/tmp/hosts"
}

# Every ELF file the package installed finds all its libraries.
check_libraries_in_root() {
  local missing
  missing="$(in_root sh -c 'for f in $(dpkg -L brinmoor-assistant); do
      [ -f "$f" ] && head -c 4 "$f" | grep -q ELF && ldd "$f" | sed -n "s|^|$f: |; /not found/p"; done' || true)"
  if [ -z "$missing" ]; then ok "every binary finds its libraries"; else fail "missing libraries:
$missing"; fi
}

check_lv2ls_in_root() {
  local uri listed
  uri="$(sed -n 's/^<\([^>]*\)>$/\1/p' "$chroot_dir"/usr/lib/lv2/Brinmoor-Assistant.lv2/manifest.ttl | head -n1)"
  in_root apt-get install -y -q --no-install-recommends lilv-utils >"$work/apt-lilv.log" 2>&1 ||
    { fail "apt could not install lilv-utils"; return; }
  listed="$(in_root lv2ls 2>&1)"
  if [ -n "$uri" ] && grep -qxF "$uri" <<<"$listed"; then ok "lv2ls lists $uri"; else fail "lv2ls: $listed"; fi
}

# install.sh --system in the same root, once the package is gone: the files land in the system's
# plug-in folders and --uninstall takes every one of them away again (the folders it made stay).
check_install_sh_system_in_root() {
  local tarball="$1" before after folder
  folder="$(basename "$tarball" .tar.gz)"
  before="$(root_files)"
  $sudo tar -C "$chroot_dir/tmp" -xzf "$tarball"
  if ! in_root sh "/tmp/$folder/install.sh" --system >"$work/install-system.log" 2>&1; then
    fail "install.sh --system: $(tail -n 5 "$work/install-system.log")"
    return
  fi
  local f missing=""
  for f in /usr/local/lib/vst3/Brinmoor-Assistant.vst3/Contents/x86_64-linux/Brinmoor-Assistant.so \
    /usr/lib/clap/Brinmoor-Assistant.clap /usr/local/lib/lv2/Brinmoor-Assistant.lv2/manifest.ttl \
    /usr/local/bin/brinmoor /usr/local/bin/brinmoor-assistant /usr/local/share/man/man1/brinmoor.1; do
    [ -f "$chroot_dir$f" ] || missing+=" $f"
  done
  if [ -z "$missing" ]; then ok "install.sh --system installs into the system folders"; else fail "install.sh --system left out:$missing"; fi
  in_root sh "/tmp/$folder/install.sh" --system --uninstall >>"$work/install-system.log" 2>&1 || fail "install.sh --system --uninstall"
  $sudo rm -rf "${chroot_dir:?}/tmp/$folder"
  after="$(root_files)"
  # Only folders may differ: the ones install.sh made.
  local extra
  extra="$(comm -13 <(echo "$before") <(echo "$after") | while read -r p; do [ -d "$chroot_dir$p" ] || echo "$p"; done)"
  if [ -z "$extra" ]; then ok "install.sh --system --uninstall removes every file"; else fail "install.sh --system --uninstall left: $extra"; fi
}

check_deb_in_clean_root() {
  local deb="$1" version="$2" tarball="$3" keep="$4" before after packages_before packages_after out
  chroot_dir="$work/root"
  trap '$sudo umount "$chroot_dir/proc" 2>/dev/null || true' EXIT
  make_clean_root "$chroot_dir"
  in_root apt-get update -q >"$work/apt-update.log" 2>&1 || { fail "apt-get update in the root"; return; }
  before="$(root_files)"
  packages_before="$(in_root dpkg-query -W -f '${Package}\n' | sort)"
  $sudo cp "$deb" "$chroot_dir/tmp/"
  if ! in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >"$work/apt-install.log" 2>&1; then
    fail "apt could not install $(basename "$deb"):"
    tail -n 20 "$work/apt-install.log"
    return
  fi
  packages_after="$(in_root dpkg-query -W -f '${Package}\n' | sort)"
  local added
  added="$(comm -13 <(echo "$packages_before") <(echo "$packages_after") | grep -v '^brinmoor-assistant$')"
  ok "apt installed the package and $(grep -c . <<<"$added") packages it depends on"
  echo "     $(tr '\n' ' ' <<<"$added")" >"$work/dependencies-installed.txt"
  echo "     $(in_root dpkg-query -W -f 'Depends: ${Depends}\nInstalled-Size: ${Installed-Size} KiB' brinmoor-assistant | tr '\n' ' ')"
  echo "     files installed: $(in_root sh -c 'dpkg -L brinmoor-assistant | while read -r f; do [ -f "$f" ] && echo "$f"; done' | wc -l)"
  check_libraries_in_root
  if out="$(in_root brinmoor --version 2>&1)" && [ "$out" = "brinmoor $version" ]; then ok "brinmoor --version: $out"; else fail "brinmoor --version: $out"; fi
  check_hosts_in_root "$version"
  check_lv2ls_in_root
  in_root apt-get purge -y -q --autoremove brinmoor-assistant lilv-utils >"$work/apt-purge.log" 2>&1 || fail "apt-get purge"
  $sudo rm -f "$chroot_dir/tmp/$(basename "$deb")"
  after="$(root_files)"
  if [ "$before" = "$after" ]; then
    ok "apt-get purge --autoremove leaves the root as it was"
  else
    fail "files left behind or removed by the purge:"
    diff <(echo "$before") <(echo "$after") | head -n 20
  fi
  check_install_sh_system_in_root "$tarball"
  $sudo umount "$chroot_dir/proc" 2>/dev/null || true
  trap - EXIT
  [ "$keep" = "--keep-root" ] || $sudo rm -rf "$chroot_dir"
}
