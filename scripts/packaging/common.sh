# SPDX-License-Identifier: ISC
# shellcheck shell=bash
# Helpers the package builders share (sourced). Every file a package holds gets a fixed mode and
# the commit's time, so the archives do not depend on the clone's umask, owner or check-out time.

# Strips every ELF (Linux) or PE (Windows) file under a folder with the given strip program:
# the packages ship no symbols, and stripping also drops what little a build could leave behind.
strip_binaries() {
  local dir="$1" strip="$2" f magic
  while IFS= read -r -d '' f; do
    magic="$(head -c 4 "$f" | od -An -tx1 | tr -d ' \n')"
    case "$magic" in
      7f454c46 | 4d5a*) "$strip" --strip-unneeded --remove-section=.comment "$f" ;;
    esac
  done < <(find "$dir" -type f -print0)
}

# Modes 755 for folders and for the files named (relative to the folder), 644 for all else;
# every time stamp at SOURCE_DATE_EPOCH.
normalize_tree() {
  local dir="$1" f
  shift
  find "$dir" -type d -exec chmod 755 {} +
  find "$dir" -type f -exec chmod 644 {} +
  for f in "$@"; do chmod 755 "$dir/$f"; done
  find "$dir" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# gzip without a name or time inside (the man pages and the changelog in the .deb).
gzip_file() {
  gzip -9n <"$1" >"$2"
}

# The man pages, with the version and the commit's date put in.
write_man_pages() {
  local root="$1" version="$2" dest="$3" page date
  date="$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)"
  mkdir -p "$dest"
  for page in "$root"/packaging/man/*.1; do
    sed -e "s/@VERSION@/$version/g" -e "s/@DATE@/$date/g" "$page" >"$dest/$(basename "$page")"
  done
}

# The guide and its pictures.
copy_guide() {
  local root="$1" dest="$2"
  mkdir -p "$dest"
  [ -f "$root/docs/guide.md" ] && cp "$root/docs/guide.md" "$dest/"
  if [ -d "$root/docs/images" ]; then
    mkdir -p "$dest/images"
    cp "$root"/docs/images/*.png "$dest/images/"
  fi
  return 0
}
