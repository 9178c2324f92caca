#!/usr/bin/env bash
# The long verbs' progress lines (`vocabulary mine` and `gate`, `bench fleet`,
# `lexicon`, `typo --every`): with --progress, standard error tells what was
# read, then each stage with a count done of its total; standard output, the
# exit status and every file written are byte for byte those of the run
# without it, and so is standard error once the progress lines are taken
# out. Without --progress (standard error is a file here, not a terminal)
# no progress line is written. With standard error a pipe that stops being
# read (after its first line, or from the start) the lines are dropped and
# the run ends as the one without --progress: same exit status, standard
# output and files.
# Usage: progress_test.sh <kiv> <test-data-dir>
set -u
kiv=$1 data=$2
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# run <quiet|told|cut|gone> <name> <command...>: "@" in an argument stands
# for the run's own folder; every run but the quiet one adds --progress. A
# cut run's standard error is a pipe read by `head -1`; a gone run's a pipe
# whose reader is gone before the run starts, so that every line fails.
run() {
  local mode=$1 name=$2 dir=$work/$1/$2 argument; shift 2
  mkdir -p "$dir"
  local arguments=()
  for argument in "$@"; do arguments+=("${argument//@/$dir}"); done
  [ "$mode" = quiet ] || arguments+=(--progress)
  case $mode in
    cut)
      "${arguments[@]}" 2>&1 >"$dir.out" </dev/null | head -1 >"$dir.err"
      echo "${PIPESTATUS[0]}" >"$dir.status"
      ;;
    gone)
      mkfifo "$dir.pipe"
      exec 7<>"$dir.pipe" 8>"$dir.pipe"
      exec 7<&-
      "${arguments[@]}" >"$dir.out" 2>&8 </dev/null
      echo $? >"$dir.status"
      exec 8>&-
      ;;
    *)
      "${arguments[@]}" >"$dir.out" 2>"$dir.err" </dev/null
      echo $? >"$dir.status"
      ;;
  esac
}

# check <name> <verb> <stage> <command...>: both runs, compared.
check() {
  local name=$1 verb=$2 stage=$3; shift 3
  run quiet "$name" "$@"
  run told "$name" "$@"
  local quiet=$work/quiet/$name told=$work/told/$name
  local line="^kiv $verb: ([A-Za-z ()]+: [0-9]+( of [0-9]+ \([0-9]+%\))?(; [0-9]+ row\(s\) taken, [0-9]+ s)?|read .*|reading .*)\$"
  [ "$(cat "$quiet.status")" = 0 ] || { cat "$quiet.err"; fail "$name: exit $(cat "$quiet.status")"; }
  cmp -s "$quiet.status" "$told.status" || fail "$name: --progress changed the exit status"
  cmp -s "$quiet.out" "$told.out" || fail "$name: --progress changed standard output"
  diff -r "$quiet" "$told" >/dev/null || fail "$name: --progress changed the files written"
  grep -Eq "$line" "$quiet.err" && fail "$name: progress lines without --progress: $(grep -E "$line" "$quiet.err")"
  grep -Ev "$line" "$told.err" | cmp -s - "$quiet.err" ||
    fail "$name: --progress changed standard error besides its lines: $(grep -Ev "$line" "$told.err" |
      diff "$quiet.err" -)"
  grep -Em1 "$line" "$told.err" | grep -Eq "^kiv $verb: read" ||
    fail "$name: the first line does not tell what was read"
  grep -Eq "^kiv $verb: $stage: 0 of [1-9][0-9]* " "$told.err" ||
    fail "$name: no beginning of '$stage': $(cat "$told.err")"
  grep -Eq "^kiv $verb: $stage: ([1-9][0-9]*) of \1 \(100%\)(; .*)?\$" "$told.err" ||
    fail "$name: '$stage' never reached its total: $(cat "$told.err")"
  local mode cut
  for mode in cut gone; do
    run $mode "$name" "$@"
    cut=$work/$mode/$name
    cmp -s "$quiet.status" "$cut.status" || fail "$name: a $mode pipe on standard error exited $(cat "$cut.status")"
    cmp -s "$quiet.out" "$cut.out" || fail "$name: a $mode pipe on standard error changed standard output"
    diff -r "$quiet" "$cut" >/dev/null || fail "$name: a $mode pipe on standard error changed the files written"
  done
  grep -Eq "^kiv $verb: read" "$work/cut/$name.err" || fail "$name: head read $(cat "$work/cut/$name.err")"
}

mine=$data/authoring/mine gates=$data/authoring/gate fleet=$data/authoring/fleet
lexicon=$data/lexicon/wordnet_fixture.lexicon.json

check mine "vocabulary mine" "judging rows" \
  "$kiv" vocabulary mine --catalogue "$mine/catalogue.json" --log "$mine/log.jsonl" --rung L1 --out @/mined.json
grep -q '^kiv vocabulary mine: scoring candidates: ' "$work/told/mine.err" || fail "mine: no scoring stage"
# Judging tells the rows taken and the time spent, from its first line to
# its last (the rows the run reports as accepted).
taken=$(grep -o ' [0-9]* accepted;' "$work/quiet/mine.err" | grep -o '[0-9]*')
grep -Eq '^kiv vocabulary mine: judging rows: 0 of [0-9]+ \(0%\); 0 row\(s\) taken, [0-9]+ s$' "$work/told/mine.err" &&
  grep -Eq "^kiv vocabulary mine: judging rows: ([0-9]+) of \\1 \\(100%\\); $taken row\\(s\\) taken, [0-9]+ s\$" \
    "$work/told/mine.err" || fail "mine: judging does not tell the rows taken: $(cat "$work/told/mine.err")"
read='read 5 feedback record(s): 4 tuning and 1 held-out case(s); 3 tool(s); 0 corpus case(s)'
grep -qx "kiv vocabulary mine: $read" "$work/told/mine.err" ||
  fail "mine: the records read are not told: $(head -1 "$work/told/mine.err")"

# The gate, applying the mined vocabulary over a copy of the same file.
for mode in quiet told cut gone; do
  mkdir -p "$work/$mode/gate" && printf '{"version":1}\n' >"$work/$mode/gate/vocabulary.json"
done
check gate "vocabulary gate" "running gates" \
  "$kiv" vocabulary gate --catalogue "$mine/catalogue.json" --log "$mine/log.jsonl" --rung L1 \
  --corpus "$gates/corpus.json" --ratchet-baseline "plain=$gates/ratchet_baseline.json" \
  --dialogues "$gates/dialogues.json" --dialogue-baseline "$gates/dialogue_baseline.json" \
  --route-baseline "$gates/route_baseline.json" --probes "$gates/probes.json" \
  --vocabulary @/vocabulary.json --apply --out @/ledger.json
grep -q '^kiv vocabulary gate: judging rows: ' "$work/told/gate.err" || fail "gate: no mining stage"

check fleet "bench fleet" "replaying weeks" \
  "$kiv" bench fleet --catalogue "$fleet/catalogue.json" --evaluation "$fleet/evaluation.json" --lexicon "$lexicon" \
  --week "$fleet/week1.jsonl" --week "$fleet/week2.jsonl" --week "$fleet/week3.jsonl" --date 2026-12-14 \
  --out @/report.json
grep -q '^kiv bench fleet: replaying weeks: 3 of 3 (100%)$' "$work/told/fleet.err" || fail "fleet: not every week told"
grep -q '^kiv bench fleet: running gates: ' "$work/told/fleet.err" || fail "fleet: the weeks' stages are not told"

check lexicon lexicon "reading WordNet \(bytes\)" \
  "$kiv" lexicon --wordnet "$data/lexicon/wordnet_fixture.xml.gz" --out @/lexicon.json --notice @/NOTICE

cat >"$work/catalogue.json" <<'JSON'
{"version":"1","tools":[
 {"name":"list_orders","action":"list","object":"orders","object_segments":["orders"],"required_params":[],
  "read_only":true},
 {"name":"cancel_order","action":"cancel","object":"order","object_segments":["order"],
  "required_params":["order_id"],"destructive":true}]}
JSON
agent='(every tool, because no roster was read)'
cat >"$work/cases.json" <<JSON
{"cases":[
 {"id":"list","agent":"$agent","query":"list my orders","label":"list_orders"},
 {"id":"cancel","agent":"$agent","query":"cancel the order","label":"cancel_order"}]}
JSON
check typo typo "reading turns" \
  "$kiv" typo --cases "$work/cases.json" --catalogue "$work/catalogue.json" --rung L1 \
  --lexicon "$data/lexicon/empty.lexicon.json" --every --threads 3 \
  --report @/report.json --write-baseline @/baseline.json
echo "ok"
