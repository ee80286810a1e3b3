#!/usr/bin/env bash
# Runs every benchmark against the programs in BUILD_DIR (default: build).
# Usage: bench/run_all.sh [BUILD_DIR]
# Exits non-zero when a benchmark could not run; figures never fail it.
set -uo pipefail
build="${1:-${SGPT_BUILD_DIR:-build}}"
build="$(cd "$build" && pwd)" || exit 2
cd "$(dirname "$0")" || exit 2

status=0
for benchmark in idle_cpu.py instructions_speed.py; do
  python3 "$benchmark" "$build" || status=1
  echo
done
exit "$status"
