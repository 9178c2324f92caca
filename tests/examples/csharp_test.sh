#!/usr/bin/env bash
# Builds the C# example host with Mono's mcs and runs it with mono against the
# shared libraries of the build and the shipped lexicon: the C interface as a
# .NET host declares and calls it. Exits 77 (skipped) without mcs or mono.
# Usage: csharp_test.sh <source-dir> <kiv_plan library> <brenmoor_runtime library> <lexicon>
set -euo pipefail
source=$1 plan_library=$2 runtime_library=$3 lexicon=$4
command -v mcs >/dev/null && command -v mono >/dev/null || { echo "mcs or mono is missing"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mcs -warnaserror -out:"$work/KivHost.exe" "$source/examples/csharp/Host.cs" "$source/examples/csharp/Json.cs"

status=0
LD_LIBRARY_PATH="$(dirname "$plan_library"):$(dirname "$runtime_library")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  mono "$work/KivHost.exe" "$source/examples/host/catalogue.json" "$source/examples/keys.json" "$lexicon" \
  >"$work/run.log" 2>&1 || status=$?
cat "$work/run.log"
exit "$status"
