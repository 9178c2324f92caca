#!/usr/bin/env bash
# Installs the gate_conformance component of a configured build into a
# temporary prefix, builds the host project in install_host/ against it and
# runs the host's twelve conformance tests. The host is built without the
# build's sanitizers, and with Clang when there is one, so the kit's headers
# are also checked with warnings as errors under a second compiler.
# Usage: install_test.sh <cmake> <build-dir> <generator>
set -euo pipefail
cmake=$1 build=$2 generator=$3
host=$(cd "$(dirname "$0")/install_host" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --component gate_conformance --prefix "$work/prefix" >"$work/install.log" ||
  { cat "$work/install.log"; exit 1; }

compiler=()
if command -v clang++-14 >/dev/null; then compiler=(-DCMAKE_CXX_COMPILER=clang++-14); fi
# Built without the calling environment's compiler flags (a sanitizer build
# may export some); the package is found through the prefix.
env -u CXXFLAGS -u LDFLAGS "$cmake" -S "$host" -B "$work/build" -G "$generator" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_PREFIX_PATH="$work/prefix" "${compiler[@]}" >"$work/configure.log" ||
  { cat "$work/configure.log"; exit 1; }
"$cmake" --build "$work/build" >"$work/build.log" || { cat "$work/build.log"; exit 1; }

"$work/build/gate_host_tests" | tee "$work/run.log"
grep -q '^\[  PASSED  \] 12 tests\.$' "$work/run.log" || { echo "expected twelve passed tests"; exit 1; }
