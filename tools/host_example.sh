#!/usr/bin/env bash
# Builds both libraries, installs them with the shipped lexicon into
# build/prefix, builds the example host in examples/host against that copy
# and plays its conversation: each turn planned by kiv_plan, each proposed
# tool call decided by brenmoor_runtime before the host runs it.
# Usage: tools/host_example.sh [build-dir]   (after tools/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target kiv_plan brenmoor_runtime kiv_lexicon
prefix=$PWD/$build/prefix
for component in kiv_plan brenmoor_runtime; do
  cmake --install "$build" --component "$component" --prefix "$prefix" >/dev/null
done
cmake -S examples/host -B "$build/host" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$build/host" >/dev/null
"$build/host/kiv_host" examples/host/catalogue.json examples/keys.json "$prefix/lib/lexicon/lexicon.json"
