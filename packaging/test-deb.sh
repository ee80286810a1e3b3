#!/usr/bin/env bash
# Tries the Debian package built by build-deb.sh as a SysOp would:
#
#   packaging/test-deb.sh OUT [--install]
#
# unpacks it and makes one scripted visit of each program from its files,
# checks that the programs are stripped and their debug information is in the
# -dbgsym package; with --install (as root, where the package is not installed
# yet) it also installs it with dpkg, makes the visit with the installed
# programs and manual pages, and removes it again, leaving nothing behind.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath "${1:-build-deb}")
deb=$(ls "$out"/sgpt_*.deb)
dbgsym=$(ls "$out"/sgpt-dbgsym_*.deb)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

dpkg-deb -x "$deb" "$scratch/root"
for program in sgpt sgptset sgptlist; do
  if file -b "$scratch/root/usr/bin/$program" | grep -q 'not stripped'; then
    echo "test-deb: $program is not stripped" >&2; exit 1
  fi
done
[[ $(dpkg-deb -c "$dbgsym") == *'/usr/lib/debug/.build-id/'*.debug* ]] ||
  { echo "test-deb: no debug information in $dbgsym" >&2; exit 1; }
"$top/packaging/smoke_visit.py" "$scratch/root/usr/bin"

[[ ${2:-} == --install ]] || exit 0
if ((EUID != 0)) || dpkg-query -W sgpt >/dev/null 2>&1; then
  echo "test-deb: not installing: needs root and no sgpt package installed yet"
  exit 0
fi
dpkg -i "$deb"
trap 'dpkg --purge sgpt >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
"$top/packaging/smoke_visit.py" /usr/bin
for page in sgpt sgptset sgptlist; do
  [[ $(man -w "$page") == /usr/share/man/man1/$page.1.gz ]] ||
    { echo "test-deb: man $page does not find the installed page" >&2; exit 1; }
done
dpkg --purge sgpt
for file in /usr/bin/sgpt /usr/bin/sgptset /usr/bin/sgptlist /usr/share/doc/sgpt; do
  [[ ! -e $file ]] || { echo "test-deb: $file left after removal" >&2; exit 1; }
done
echo "test-deb: installed, visited and removed cleanly"
