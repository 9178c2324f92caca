#!/usr/bin/env bash
# Installs the kiv_plan and brenmoor_runtime components of a configured build
# into a temporary prefix, builds the example host in examples/host against
# that copy (found both through the CMake package and through pkg-config),
# and runs its conversation with the installed lexicon.
# Usage: install_test.sh <cmake> <build-dir> <generator> <source-dir>
set -euo pipefail
cmake=$1 build=$2 generator=$3 source=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

for component in kiv_plan brenmoor_runtime; do
  "$cmake" --install "$build" --component "$component" --prefix "$prefix" >>"$work/install.log" ||
    { cat "$work/install.log"; exit 1; }
done
for file in include/kiv_plan.h include/brenmoor_runtime.h lib/libkiv_plan.so lib/libbrenmoor_runtime.so \
            lib/lexicon/lexicon.json lib/lexicon/NOTICE lib/pkgconfig/kiv_plan.pc \
            lib/pkgconfig/brenmoor_runtime.pc lib/cmake/kiv/kivConfig.cmake; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done

# Built without the calling environment's flags (a sanitizer build may
# export some): the installed libraries are what is tested.
env -u CFLAGS -u LDFLAGS "$cmake" -S "$source/examples/host" -B "$work/host" -G "$generator" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" ||
  { cat "$work/configure.log"; exit 1; }
"$cmake" --build "$work/host" >"$work/build.log" || { cat "$work/build.log"; exit 1; }

# The same program through pkg-config, as a host without CMake builds it.
flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --define-prefix --cflags --libs kiv_plan brenmoor_runtime)
cc -std=c11 -Wall -Wextra -Werror -o "$work/host_pc" "$source/examples/host/host.c" \
  "$source/examples/host/json_scan.c" $flags -Wl,-rpath,"$prefix/lib"

run() {
  "$1" "$source/examples/host/catalogue.json" "$source/examples/keys.json" "$prefix/lib/lexicon/lexicon.json"
}
status=0
run "$work/host/kiv_host" >"$work/run.log" 2>&1 || status=$?
cat "$work/run.log"
[ "$status" -eq 0 ] || exit "$status"
run "$work/host_pc" | cmp - "$work/run.log"
