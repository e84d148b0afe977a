#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Checks the release packages in dist/ (scripts/package.sh) the way a user meets them:
#   - the .deb, on a clean Debian 12 root (debootstrap --variant=minbase, cached as a tarball in
#     build-package-check/): apt installs it with its declared dependencies only; every binary
#     finds its libraries; `brinmoor --version` prints the version; the repo's CLAP and VST3 test
#     hosts, copied into the root, load the modules from /usr/lib; `lv2ls` lists the LV2 plug-in;
#     `apt-get purge` leaves none of its files behind; lintian reports no error;
#   - install.sh installs and uninstalls in a temporary HOME, and with --system in the root;
#   - the Windows zip's modules pass scripts/check-windows-modules.sh and brinmoor.exe runs under
#     Wine.
# Needs root (debootstrap, chroot) or sudo. The first run downloads the root (a few minutes); later
# runs reuse the tarball. Usage: bash scripts/check-packages.sh [--keep-root]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

work="$root/build-package-check"
mkdir -p "$work"
deb="$(ls dist/brinmoor-assistant_*_amd64.deb)"
tarball="$(ls dist/brinmoor-assistant-*-linux-x86_64.tar.gz)"
zip="$(ls dist/brinmoor-assistant-*-windows-x64.zip)"
version="$(sed -n 's/^#define BRINMOOR_VERSION_STRING "\(.*\)"$/\1/p' build-release/generated/BrinmoorVersion.h)"
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
ok() { echo "ok   $*"; }

(cd dist && sha256sum --quiet -c SHA256SUMS) && ok "SHA256SUMS matches the packages" || fail "SHA256SUMS"

source scripts/packaging/check-deb.sh
source scripts/packaging/check-archives.sh

check_lintian "$deb"
check_deb_in_clean_root "$deb" "$version" "$tarball" "${1:-}"
check_install_sh "$tarball" "$version"
check_windows_zip "$zip" "$version"

if [ $failures -gt 0 ]; then
  echo "$failures package check(s) failed"
  exit 1
fi
echo "Every package check passed"
