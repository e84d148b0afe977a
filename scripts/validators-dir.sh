# SPDX-License-Identifier: ISC
# Sourced by the validator stages: prints the folder holding the prebuilt validators' bin/.
# They live in ../shared/validators beside the project; a clone made elsewhere (a CI clone in a
# temporary folder) finds them beside the repository it was cloned from, or through
# BRINMOOR_VALIDATORS. Prints nothing when none is found, so the stage fails, never skips.
brinmoor_validators_dir() {
  local root="$1" origin candidate
  origin="$(git -C "$root" config --get remote.origin.url 2>/dev/null || true)"
  for candidate in "${BRINMOOR_VALIDATORS:-}" "$root/../shared/validators" \
                   ${origin:+"$origin/../shared/validators"}; do
    if [ -n "$candidate" ] && [ -d "$candidate/bin" ]; then
      (cd "$candidate" && pwd)
      return 0
    fi
  done
}
