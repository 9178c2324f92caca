#!/usr/bin/env bash
# Usage: check_exports.sh LIBRARY SYMBOL...
# Fails unless the library's defined dynamic symbols are exactly SYMBOL...
set -euo pipefail
lib=$1; shift
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$actual" != "$expected" ]; then
  echo "exported symbols of $lib differ"; diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
