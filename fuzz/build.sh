#!/usr/bin/env bash
# Builds every libFuzzer target fuzz/*_fuzz.cpp into build-fuzz/ and, with
# --run SECONDS, runs each of them for that long.
#
# A target names the sources it links on lines "// fuzz-sources: a.cpp b.cpp"
# (paths from the top of the tree), so that it builds without the rest of the
# programs; "@core" there stands for all core sources, and a target without
# such lines links all core sources. Lines "// fuzz-args: -max_len=N" give
# libFuzzer options of the target's own (a larger input size, say). Lines
# "// fuzz-libraries: name ..." add system libraries (-lname).
#
#   fuzz/build.sh                      build all targets
#   fuzz/build.sh --run 30             build, then run each for 30 seconds
#   fuzz/build.sh --run 30 config_fuzz build and run one target
#
# Inputs found are kept in build-fuzz/corpus/<target>; fuzz/seeds/<target>
# holds the starting inputs. CXX picks the compiler (default clang++-14, else
# clang++).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
out=${SGPT_FUZZ_BUILD:-$top/build-fuzz}
run_seconds=""
targets=()
while (($#)); do
  case $1 in
    --run) run_seconds=${2:?--run needs a number of seconds}; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) targets+=("${1%.cpp}"); shift ;;
  esac
done

cxx=${CXX:-}
if [[ -z $cxx ]]; then
  for candidate in clang++-14 clang++; do
    if command -v "$candidate" >/dev/null; then cxx=$candidate; break; fi
  done
fi
[[ -n $cxx ]] || { echo "build.sh: no clang++ found" >&2; exit 1; }

flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$top")

if ((${#targets[@]} == 0)); then
  for source in "$top"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

# The core sources, by the rule CMakeLists.txt builds the core libraries by.
core_sources() {
  local dir
  for dir in $(grep -v '^#' "$top/core_folders.txt"); do
    ls "$top/$dir"/*.cpp 2>/dev/null
  done | grep -Ev '_test\.cpp$|/main\.cpp$'
}

mkdir -p "$out"
builds=()
for target in "${targets[@]}"; do
  source=$top/fuzz/$target.cpp
  [[ -f $source ]] || { echo "build.sh: no $source" >&2; exit 1; }
  listed=$(sed -n 's|^// fuzz-sources:||p' "$source")
  if [[ -n $listed ]]; then
    sources=()
    for file in $listed; do
      if [[ $file == @core ]]; then
        mapfile -t -O "${#sources[@]}" sources < <(core_sources)
      else
        sources+=("$top/$file")
      fi
    done
  else
    mapfile -t sources < <(core_sources)
  fi
  libraries=()
  for library in $(sed -n 's|^// fuzz-libraries:||p' "$source"); do libraries+=("-l$library"); done
  echo "== building $target"
  # The targets build side by side; each compiler's output goes to its log.
  "$cxx" "${flags[@]}" "$source" "${sources[@]}" "${libraries[@]}" -o "$out/$target" \
    >"$out/$target.build.log" 2>&1 &
  builds+=("$!:$target")
done
build_failed=()
for build in "${builds[@]}"; do
  wait "${build%%:*}" || build_failed+=("${build#*:}")
done
if ((${#build_failed[@]})); then
  for target in "${build_failed[@]}"; do cat "$out/$target.build.log" >&2; done
  echo "build.sh: did not build: ${build_failed[*]}" >&2
  exit 1
fi

[[ -n $run_seconds ]] || exit 0

failed=()
for target in "${targets[@]}"; do
  corpus=$out/corpus/$target
  mkdir -p "$corpus"
  dirs=("$corpus")
  [[ -d $top/fuzz/seeds/$target ]] && dirs+=("$top/fuzz/seeds/$target")
  read -r -a own_args <<<"$(sed -n 's|^// fuzz-args:||p' "$top/fuzz/$target.cpp" | tr '\n' ' ')"
  echo "== running $target for $run_seconds s ${own_args[*]}"
  if ! (cd "$out" && "./$target" -max_total_time="$run_seconds" -print_final_stats=1 \
          "${own_args[@]}" "${dirs[@]}" 2>"$out/$target.log"); then
    failed+=("$target")
  fi
  grep -E '^#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb|ERROR|property failed' \
    "$out/$target.log" || true
done
if ((${#failed[@]})); then
  echo "build.sh: failed: ${failed[*]} (logs in $out)" >&2
  exit 1
fi
