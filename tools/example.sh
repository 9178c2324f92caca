#!/usr/bin/env bash
# Sets up the machine, builds the `kiv` tool and sends a few example requests
# from examples/ to the policy runtime, printing each reply.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target kiv
kiv=$build/cli/kiv

# Prints the command, then the reply. A refused request (an error reply) is
# part of the demonstration, so its exit status 1 does not stop the script.
run() {
  echo "\$ kiv call $*"
  "$kiv" call "$@" || [ $? -eq 1 ]
  echo
}

run version
run argument_digest examples/argument_digest.json
echo "# the same value spelled differently has the same digest:"
run argument_digest examples/argument_digest_reordered.json
run tenant_key examples/tenant_key.json
echo "# refused requests answer with an error envelope:"
run tenant_key examples/tenant_key_short.json
run argument_digest examples/not_json.json
run Version
