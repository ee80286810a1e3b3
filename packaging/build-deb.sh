#!/usr/bin/env bash
# Builds the Debian package from a copy of the tree's tracked files, then
# checks it with lintian (any warning or error fails):
#
#   packaging/build-deb.sh OUT
#
# leaves OUT/sgpt_VERSION_ARCH.deb, its -dbgsym package and the .changes file.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-build-deb}")
rm -rf "$out"
mkdir -p "$out/sgpt"
# The files as they stand in the work tree, tracked ones only: no build
# directory or editor file goes into the package's source.
(cd "$top" && git ls-files -z | while IFS= read -r -d '' file; do
  [[ -e $file ]] && printf '%s\0' "$file"
done | xargs -0 cp --parents -t "$out/sgpt")
(cd "$out/sgpt" && dpkg-buildpackage --build=binary --no-sign -j"$(nproc)") >"$out/build.log" 2>&1 ||
  { tail -40 "$out/build.log"; echo "build-deb: dpkg-buildpackage failed (log: $out/build.log)" >&2; exit 1; }
changes=$(ls "$out"/sgpt_*.changes)
lintian --fail-on error,warning --info "$changes"
ls "$out"/*.deb
