#!/usr/bin/env bash
# The fuzzers' short run for CI: builds every target and runs each for a few
# seconds (SGPT_FUZZ_SECONDS, default 5) from the inputs kept in fuzz/seeds.
# New inputs go to a scratch corpus, never into the tree. Fails when a target
# does not build, crashes or breaks a property.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${SGPT_FUZZ_SECONDS:-5}
export SGPT_FUZZ_BUILD=${SGPT_FUZZ_BUILD:-$top/build-fuzz}
rm -rf "$SGPT_FUZZ_BUILD/corpus"
exec "$top/fuzz/build.sh" --run "$seconds" "$@"
