#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Installs what is missing, builds the Release deliverables for Linux (build-release) and 64-bit
# Windows (build-win) and writes the release packages into dist/:
#   brinmoor-assistant_<debian version>_amd64.deb      Debian 12 package
#   brinmoor-assistant-<version>-linux-x86_64.tar.gz   bundles, programs and install.sh
#   brinmoor-assistant-<version>-windows-x64.zip       VST3 bundle folder, .clap, brinmoor.exe
#   SHA256SUMS
# Two runs on one commit give the same bytes, in any folder and on any day: every time stamp is
# the commit's time (SOURCE_DATE_EPOCH), entries are sorted, owners fixed and the binaries keep no
# build path. A pre-release: BRINMOOR_VERSION_SUFFIX=-beta bash scripts/package.sh (0.1.2-beta,
# Debian version 0.1.2~beta, which dpkg sorts before 0.1.2).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export SOURCE_DATE_EPOCH
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "Note: the work tree has uncommitted changes; the packages hold them, dated as the last commit."
fi
suffix="${BRINMOOR_VERSION_SUFFIX:-}"
# Files the packages copy from the source tree are written with these permissions whatever the
# clone's umask.
umask 022
# ccache with a base_dir hands the compiler paths relative to the build folder, which
# -ffile-prefix-map does not map: the binaries would then depend on whether ccache ran. Without
# it the compiler always sees absolute paths, mapped away the same in every clone.
export CCACHE_BASEDIR=

echo "== Linux build (build-release)"
cmake --preset release -DBRINMOOR_VERSION_SUFFIX="$suffix" >/dev/null
cmake --build build-release -j "$(nproc)" --target brinmoor_plugins brinmoor clap-host vst3-host
echo "== Windows build (build-win)"
cmake --preset windows -DBRINMOOR_VERSION_SUFFIX="$suffix" >/dev/null
cmake --build build-win -j "$(nproc)" --target brinmoor_plugins brinmoor
bash scripts/check-windows-modules.sh build-win >/dev/null

version="$(sed -n 's/^#define BRINMOOR_VERSION_STRING "\(.*\)"$/\1/p' build-release/generated/BrinmoorVersion.h)"
win_version="$(sed -n 's/^#define BRINMOOR_VERSION_STRING "\(.*\)"$/\1/p' build-win/generated/BrinmoorVersion.h)"
if [ -z "$version" ] || [ "$version" != "$win_version" ]; then
  echo "The Linux and Windows builds disagree on the version ('$version', '$win_version')"
  exit 1
fi
# dpkg sorts "~" before anything, even the end of the version: 0.1.2~beta < 0.1.2.
deb_version="${version/-/\~}"

work="$root/build-package"
rm -rf "$work" dist
mkdir -p "$work" dist
bash scripts/packaging/make-deb.sh build-release "$deb_version" "$work/deb" dist
bash scripts/packaging/make-tarball.sh build-release "$version" "$work/tar" dist
python3 scripts/packaging/make-zip.py build-win "$version" "$work/zip" dist

(cd dist && sha256sum -- *.deb *.tar.gz *.zip >SHA256SUMS)
echo "== dist/"
(cd dist && ls -l --time-style=+ -- * | awk '{print $5, $NF}' && cat SHA256SUMS)
