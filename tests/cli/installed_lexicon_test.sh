#!/usr/bin/env bash
# An installed `kiv` finds the shipped lexicon beside the installed planning
# library (lib/lexicon/) without --lexicon: intents at L5, which refuses an
# empty lexicon, succeed and name the installed file.
# Usage: installed_lexicon_test.sh <cmake> <build-dir>
set -euo pipefail
cmake=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix=$work/prefix
for component in kiv_plan Unspecified; do
  "$cmake" --install "$build" --component "$component" --prefix "$prefix" >>"$work/install.log" ||
    { cat "$work/install.log"; exit 1; }
done
[ -x "$prefix/bin/kiv" ] || fail "kiv is not installed in bin/"
[ -f "$prefix/lib/lexicon/lexicon.json" ] || fail "the lexicon is not installed in lib/lexicon/"

cat >"$work/catalogue.json" <<'JSON'
{"version":"1","tools":[
 {"name":"list_orders","action":"list","object":"orders","object_segments":["orders"],"required_params":[]},
 {"name":"cancel_order","action":"cancel","object":"order","object_segments":["order"],"required_params":["order_id"]}]}
JSON
# From another folder, so that nothing is found beside the current one.
cd "$work"
status=0
"$prefix/bin/kiv" intents --catalogue catalogue.json --rung L5 --out intents.json 2>intents.err || status=$?
[ "$status" -eq 0 ] || { cat intents.err; fail "kiv intents at L5 without --lexicon exited $status"; }
grep -qF "$prefix/lib/lexicon/lexicon.json (sha256 " intents.err || { cat intents.err; fail "not the installed lexicon"; }
grep -q '"tool": "cancel_order"' intents.json || fail "no intent library"
echo "ok"
