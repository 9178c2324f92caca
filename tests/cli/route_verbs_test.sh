#!/usr/bin/env bash
# The intents, lexicon and route verbs of `kiv`: documents written, a
# baseline that holds passes and one that does not fails the gate, a
# refused or failed verb says so by its exit status.
# Usage: route_verbs_test.sh <kiv> <test-data-dir>
set -u
kiv=$1 data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cat >"$work/catalogue.json" <<'JSON'
{"version":"1","tools":[
 {"name":"list_orders","action":"list","object":"orders","object_segments":["orders"],"required_params":[]},
 {"name":"cancel_order","action":"cancel","object":"order","object_segments":["order"],"required_params":["order_id"]}]}
JSON
cat >"$work/probes.json" <<'JSON'
{"probes":[{"id":"1","agent":"(every tool, because no roster was read)","query":"list my orders","expected_tool":"list_orders"}]}
JSON

"$kiv" route --catalogue "$work/catalogue.json" --probes "$work/probes.json" --generator-version 1.2.0 \
  --out "$work/Router.cs" --report "$work/report.json" --write-baseline "$work/baseline.json" 2>"$work/route.err"
[ $? -eq 0 ] || fail "route without a baseline failed"
grep -q '^        public const string ToolkitVersion = "1.2.0";$' "$work/Router.cs" || fail "no router source"
grep -q '"resolved":1,"probes":1,"resolve_rate":1,' "$work/report.json" || fail "no route report"
grep -q '^{"version":"1","rung":"L0","resolve_rate":1,"collisions":\[\]}$' "$work/baseline.json" || fail "no baseline"

"$kiv" route --catalogue "$work/catalogue.json" --probes "$work/probes.json" --baseline "$work/baseline.json" \
  >/dev/null 2>"$work/holds.err"
[ $? -eq 0 ] || fail "the run's own baseline did not hold"
grep -q '^the baseline holds$' "$work/holds.err" || fail "no check line"

echo '{"version":"1","rung":"L1","resolve_rate":1,"collisions":[]}' >"$work/moved.json"
"$kiv" route --catalogue "$work/catalogue.json" --baseline "$work/moved.json" >/dev/null 2>"$work/moved.err"
[ $? -eq 1 ] || fail "a moved rung passed the gate"
grep -q '^the search chose L0 and the baseline records L1\.' "$work/moved.err" || fail "no rung finding"

# --write-baseline only when the --baseline check held: a failed check
# leaves the file as it was (or absent), the other outputs written; a
# check that held writes it.
while IFS='|' read -r expected committed; do
  [ -n "$expected" ] || continue
  for before in absent kept; do
    rm -f "$work/new-baseline.json" "$work/new-report.json"
    [ "$before" = kept ] && echo 'the earlier baseline' >"$work/new-baseline.json"
    "$kiv" route --catalogue "$work/catalogue.json" --probes "$work/probes.json" --baseline "$committed" \
      --report "$work/new-report.json" --write-baseline "$work/new-baseline.json" >/dev/null 2>"$work/new.err"
    status=$?
    [ "$status" -eq "$expected" ] || fail "route against $committed exited $status: $(cat "$work/new.err")"
    [ -s "$work/new-report.json" ] || fail "route against $committed wrote no report"
    if [ "$expected" -eq 0 ]; then
      cmp -s "$work/new-baseline.json" "$work/baseline.json" || fail "a check that held wrote no baseline"
    elif [ "$before" = kept ]; then
      [ "$(cat "$work/new-baseline.json")" = 'the earlier baseline' ] || fail "a failed check replaced the baseline"
    else
      [ ! -e "$work/new-baseline.json" ] || fail "a failed check wrote $(cat "$work/new-baseline.json")"
    fi
  done
done <<ROWS
0|$work/baseline.json
1|$work/moved.json
ROWS

"$kiv" intents --catalogue "$work/catalogue.json" --out "$work/intents.json" 2>"$work/intents.err"
[ $? -eq 0 ] || fail "intents failed"
grep -q '"tool": "cancel_order"' "$work/intents.json" || fail "no intent library"
grep -q '^  intents                : 2$' "$work/intents.err" || fail "no intents report"

# A --lexicon that names no file means no lexicon, whatever lies beside the library.
"$kiv" intents --catalogue "$work/catalogue.json" --lexicon "$work/absent.json" --rung L2 --out "$work/none.json" \
  2>/dev/null
[ $? -eq 2 ] || fail "L2 without a lexicon did not fail"

"$kiv" lexicon --wordnet "$data/lexicon/wordnet_fixture.xml" --out "$work/lexicon.json" 2>"$work/lexicon.err"
[ $? -eq 0 ] || fail "lexicon failed"
cmp -s "$work/lexicon.json" "$data/lexicon/wordnet_fixture.lexicon.json" || fail "lexicon file differs"
grep -q '^irregular forms    : ' "$work/lexicon.err" || fail "no lexicon report"

"$kiv" lexicon --wordnet "$work/absent.xml" --out "$work/absent.json" 2>/dev/null
[ $? -eq 2 ] || fail "a missing WordNet file did not fail"
echo "ok"
