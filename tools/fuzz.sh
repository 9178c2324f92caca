#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short while,
# as many at once as there are processors (each target runs on one).
# Usage: tools/fuzz.sh [seconds-per-target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz
# Optimised lightly with line tables: the usual setting for libFuzzer, and
# cheaper to compile than -O2 -g with the sanitizers' checks.
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
  -DKIV_TESTS=OFF -DKIV_FUZZ=ON -DKIV_WERROR=ON >/dev/null
# Only the fuzz targets: the shared libraries and the kiv tool are not linked
# against the sanitizer runtimes in this configuration.
targets=()
for source in fuzz/*_fuzz.cc; do targets+=("$(basename "$source" .cc)"); done
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# fuzz_one NAME: runs one target on a fresh corpus seeded from fuzz/corpus/NAME;
# its output goes to $logs/NAME.log, its exit status to $logs/NAME.status.
fuzz_one() {
  local name=$1 target=$build/fuzz/$1 corpus seeds=fuzz/corpus/$1 dict=()
  corpus=$(mktemp -d -p "$logs")
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  local inputs=("$corpus")
  [ -d "$seeds" ] && inputs+=("$seeds")
  local status=0
  "$target" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$logs/$name-" "${inputs[@]}" >"$logs/$name.log" 2>&1 || status=$?
  echo "$status" >"$logs/$name.status"
  rm -rf "$corpus"
}
export -f fuzz_one
export build logs seconds
echo "== fuzzing ${#targets[@]} targets for ${seconds}s each, $(nproc) at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'fuzz_one "$@"' _ {}

failed=0
for name in "${targets[@]}"; do
  status=$(cat "$logs/$name.status")
  echo "== $name: exit status $status"
  tail -n 12 "$logs/$name.log"
  if [ "$status" != 0 ]; then
    failed=1
    for crash in "$logs/$name"-*; do
      [ -e "$crash" ] && cp "$crash" . && echo "kept the input $(basename "$crash")"
    done
  fi
done
exit "$failed"
