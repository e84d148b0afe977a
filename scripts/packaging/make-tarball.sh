#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Builds the Linux archive: the plug-in bundles, the JACK standalone, brinmoor, the manual pages,
# the guide and install.sh in one folder; tar with sorted names, root owner and the commit's time,
# gzip without a name or time.
#   make-tarball.sh BUILD_DIR VERSION WORK_DIR DIST_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/packaging/common.sh"
build="$(realpath "$1")" version="$2" work="$3" dist="$(realpath "$4")"
: "${SOURCE_DATE_EPOCH:?}"
name="brinmoor-assistant-$version-linux-x86_64"
stage="$work/$name"

rm -rf "$work"
mkdir -p "$stage/bin" "$stage/plugins" "$stage/doc"
cp "$build/bin/brinmoor" "$stage/bin/brinmoor"
cp "$build/bin/Brinmoor-Assistant" "$stage/bin/brinmoor-assistant"
cp -r "$build/bin/Brinmoor-Assistant.vst3" "$build/bin/Brinmoor-Assistant.clap" \
  "$build/bin/Brinmoor-Assistant.lv2" "$stage/plugins/"
strip_binaries "$stage" strip
cp "$root/packaging/linux/install.sh" "$stage/install.sh"
cp "$root/packaging/linux/README.txt" "$stage/README.txt"
cp "$root/packaging/debian/copyright" "$stage/LICENSE.txt"
copy_guide "$root" "$stage/doc"
write_man_pages "$root" "$version" "$stage/man"
normalize_tree "$stage" install.sh bin/brinmoor bin/brinmoor-assistant

tar --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
  -C "$work" -cf - "$name" | gzip -9n >"$dist/$name.tar.gz"
