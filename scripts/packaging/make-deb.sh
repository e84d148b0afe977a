#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Builds the Debian package from a Release build with Debian's own tools: dpkg-shlibdeps computes
# the dependencies from the binaries, dpkg-gencontrol writes the control file (with the installed
# size) and dpkg-deb packs it, dated SOURCE_DATE_EPOCH, owned by root, entries in name order.
#   make-deb.sh BUILD_DIR DEBIAN_VERSION WORK_DIR DIST_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/packaging/common.sh"
build="$(realpath "$1")" version="$2" work="$3" dist="$(realpath "$4")"
: "${SOURCE_DATE_EPOCH:?}"
package=brinmoor-assistant

# debhelper's layout, so that the tools find what they expect: debian/ with control and changelog,
# the package's tree in debian/<package>.
rm -rf "$work"
mkdir -p "$work/debian"
stage="$work/debian/$package"
cp "$root/packaging/debian/control" "$work/debian/control"
maintainer="$(sed -n 's/^Maintainer: //p' "$root/packaging/debian/control")"
cat >"$work/debian/changelog" <<CHANGES
$package ($version) unstable; urgency=medium

  * Release $version.

 -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")
CHANGES

mkdir -p "$stage/usr/bin" "$stage/usr/lib/vst3" "$stage/usr/lib/clap" "$stage/usr/lib/lv2"
cp "$build/bin/brinmoor" "$stage/usr/bin/brinmoor"
cp "$build/bin/Brinmoor-Assistant" "$stage/usr/bin/brinmoor-assistant"
cp -r "$build/bin/Brinmoor-Assistant.vst3" "$stage/usr/lib/vst3/"
cp "$build/bin/Brinmoor-Assistant.clap" "$stage/usr/lib/clap/"
cp -r "$build/bin/Brinmoor-Assistant.lv2" "$stage/usr/lib/lv2/"
strip_binaries "$stage/usr" strip

doc="$stage/usr/share/doc/$package"
mkdir -p "$doc"
cp "$root/packaging/debian/copyright" "$doc/copyright"
gzip_file "$work/debian/changelog" "$doc/changelog.gz"
copy_guide "$root" "$doc"
write_man_pages "$root" "$version" "$work/man"
mkdir -p "$stage/usr/share/man/man1"
for page in "$work"/man/*.1; do gzip_file "$page" "$stage/usr/share/man/man1/$(basename "$page").gz"; done
if [ -s "$root/packaging/debian/lintian-overrides" ]; then
  mkdir -p "$stage/usr/share/lintian/overrides"
  cp "$root/packaging/debian/lintian-overrides" "$stage/usr/share/lintian/overrides/$package"
fi

normalize_tree "$stage" usr/bin/brinmoor usr/bin/brinmoor-assistant
# dpkg-shlibdeps finds the package's root by its DEBIAN folder.
mkdir -p "$stage/DEBIAN"
(
  cd "$work"
  mapfile -t binaries < <(cd debian/$package && find usr -type f \( -path 'usr/bin/*' -o -name '*.so' -o -name '*.clap' \) | sort)
  dpkg-shlibdeps -Tdebian/substvars "${binaries[@]/#/debian/$package/}"
  dpkg-gencontrol -p"$package" -P"debian/$package" -Tdebian/substvars
  (cd "debian/$package" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
  normalize_tree "debian/$package/DEBIAN"
  dpkg-deb --root-owner-group -Zxz --build "debian/$package" "$dist/${package}_${version}_amd64.deb" >/dev/null
)
echo "Debian package: dependencies $(sed -n 's/^shlibs:Depends=//p' "$work/debian/substvars")"
