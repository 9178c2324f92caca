#!/usr/bin/env bash
# Usage: check_layers.sh SOURCE-DIR
# Fails when a file of the planning library includes a header of a folder
# above its own. The folders from the ground floor up:
order="support resources vocabulary selection session catalogue entry evaluation authoring"
set -euo pipefail
cd "$1"
grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"plan/[a-z_]+/' --include='*.h' --include='*.cc' plan |
  awk -v order="$order" '
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) floor[names[i]] = i }
    {
      split($0, parts, "/"); from = parts[2]
      match($0, /"plan\/[a-z_]+\//); to = substr($0, RSTART + 6, RLENGTH - 7)
      if (!(from in floor)) { print "plan/" from "/ has no floor in tests/check_layers.sh"; bad = 1; next }
      if (floor[to] > floor[from]) {
        print substr($0, 1, index($0, "#") - 2) ": plan/" from "/ includes a header of plan/" to "/, a floor above it"
        bad = 1
      }
    }
    END { exit bad }'
