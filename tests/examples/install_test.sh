#!/usr/bin/env bash
# Installs the kiv_plan and brenmoor_runtime components of a configured build
# into a temporary prefix with the install commands README.md gives, moves
# the installed copy to another folder, builds the example host in
# examples/host against it (found both through the CMake package and through
# pkg-config, neither told where the copy was installed) and runs its
# conversation with the installed lexicon. Then, with one component's
# targets taken away, find_package must name that component.
# Usage: install_test.sh <cmake> <build-dir> <generator> <source-dir>
set -euo pipefail
cmake=$1 build=$2 generator=$3 source=$4
fail() { echo "FAIL: $*"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# The README's install lines ("cmake --install build ..."), run as written
# but for the build folder and the prefix.
mapfile -t lines < <(grep -E '^    cmake --install build( |$)' "$source/README.md" | grep -v -- '--component gate_conformance')
[ "${#lines[@]}" -gt 0 ] || fail "README.md gives no install command"
for line in "${lines[@]}"; do
  read -r -a words <<<"${line#    cmake --install build}"
  echo "cmake --install $build ${words[*]} --prefix $prefix" >>"$work/install.log"
  "$cmake" --install "$build" "${words[@]}" --prefix "$prefix" >>"$work/install.log" ||
    { cat "$work/install.log"; exit 1; }
done
for file in include/kiv_plan.h include/brenmoor_runtime.h lib/libkiv_plan.so lib/libbrenmoor_runtime.so \
            lib/lexicon/lexicon.json lib/lexicon/NOTICE lib/pkgconfig/kiv_plan.pc \
            lib/pkgconfig/brenmoor_runtime.pc lib/cmake/kiv/kivConfig.cmake \
            lib/cmake/kiv/kiv-kiv_plan-targets.cmake lib/cmake/kiv/kiv-brenmoor_runtime-targets.cmake; do
  [ -e "$prefix/$file" ] || { cat "$work/install.log"; fail "the README's install did not install $file"; }
done

# Nothing installed may name the folder it was installed to: the copy is
# moved, and both routes must find it where it now lies.
grep -rlF "$prefix" "$prefix/lib/pkgconfig" "$prefix/lib/cmake" && fail "an installed file names the install prefix"
copy=$work/elsewhere/copy
mkdir -p "$work/elsewhere"
mv "$prefix" "$copy"

# Built without the calling environment's flags (a sanitizer build may
# export some): the installed libraries are what is tested.
env -u CFLAGS -u LDFLAGS "$cmake" -S "$source/examples/host" -B "$work/host" -G "$generator" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$copy" >"$work/configure.log" ||
  { cat "$work/configure.log"; exit 1; }
"$cmake" --build "$work/host" >"$work/build.log" || { cat "$work/build.log"; exit 1; }

# The same program through pkg-config, as a host without CMake builds it,
# without --define-prefix: the .pc files give the folder they lie in.
pc() { PKG_CONFIG_PATH="$copy/lib/pkgconfig" pkg-config --dont-define-prefix "$@"; }
flags=$(pc --cflags --libs kiv_plan brenmoor_runtime)
case "$flags" in
  *"-I$copy/lib/pkgconfig/../../include"*"-L$copy/lib/pkgconfig/../../lib"*) ;;
  *) fail "pkg-config flags do not name the moved copy: $flags" ;;
esac
[ "$(pc --variable=lexicondir kiv_plan)" = "$copy/lib/pkgconfig/../../lib/lexicon" ] ||
  fail "lexicondir is $(pc --variable=lexicondir kiv_plan)"
cc -std=c11 -Wall -Wextra -Werror -o "$work/host_pc" "$source/examples/host/host.c" \
  "$source/examples/host/json_scan.c" $flags -Wl,-rpath,"$copy/lib"

run() {
  "$1" "$source/examples/host/catalogue.json" "$source/examples/keys.json" "$copy/lib/lexicon/lexicon.json"
}
status=0
run "$work/host/kiv_host" >"$work/run.log" 2>&1 || status=$?
cat "$work/run.log"
[ "$status" -eq 0 ] || exit "$status"
run "$work/host_pc" | cmp - "$work/run.log"

# A required component that is not installed is named by find_package.
rm "$copy"/lib/cmake/kiv/kiv-brenmoor_runtime-targets*.cmake
status=0
env -u CFLAGS -u LDFLAGS "$cmake" -S "$source/examples/host" -B "$work/host_missing" -G "$generator" \
  -DCMAKE_PREFIX_PATH="$copy" >"$work/missing.log" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "find_package accepted a missing brenmoor_runtime"
# (CMake folds the message's lines.)
tr -s ' \n' '  ' <"$work/missing.log" | grep -q "component(s) not installed under $copy: brenmoor_runtime (" ||
  { cat "$work/missing.log"; fail "find_package did not name the missing component"; }
echo "ok"
