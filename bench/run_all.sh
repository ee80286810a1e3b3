#!/usr/bin/env bash
# Runs the benchmarks against the programs in BUILD_DIR (default: build) and
# prints their table. Usage: bench/run_all.sh [BUILD_DIR]
# Exits non-zero when a benchmark could not run; figures never fail it.
set -uo pipefail
build="${1:-${SGPT_BUILD_DIR:-build}}"
build="$(cd "$build" && pwd)" || exit 2
cd "$(dirname "$0")" || exit 2
python3 bench.py "$build"
