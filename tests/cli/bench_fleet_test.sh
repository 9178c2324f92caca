#!/usr/bin/env bash
# `kiv bench fleet`: the fleet report compared byte for byte with its golden
# file, exit statuses, and nothing written on a failure.
# Usage: bench_fleet_test.sh <kiv> <test-data-dir>
# With KIV_REGENERATE=1 the golden file is written instead of compared.
set -u
kiv=$1 data=$2/authoring/fleet lexicon=$2/lexicon/wordnet_fixture.lexicon.json
golden=$data/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/golden_checks.sh"
# A single-valued option is given once: a row that gives its own --lexicon,
# --configurations or --date starts from the parts without it.
core=("$kiv" bench fleet --catalogue "$data/catalogue.json" --evaluation "$data/evaluation.json")
base=("${core[@]}" --lexicon "$lexicon")
rest=(--week "$data/week1.jsonl" --week "$data/week2.jsonl" --week "$data/week3.jsonl"
      --pooled "$data/pooled.json" --pooled "$data/pooled_free_text.json" --held-out "$data/held_out.json")
fleet=("${base[@]}" "${rest[@]}" --configurations "$data/configurations.json" --date 2026-12-14)

# ---- the report ----
status 0 "fleet to --out" "${fleet[@]}" --out "$work/report.json"
same report.json "$work/report.json"
[ -s "$work/err" ] && { cat "$work/err"; fail "the report run wrote to standard error"; }
status 0 "fleet to standard output" "${fleet[@]}"
cmp -s "$work/out" "$work/report.json" || fail "standard output differs from --out"
# Without a date, configurations or grammar reports.
status 0 "one week, nothing optional" "${base[@]}" --week "$data/week1.jsonl"
grep -q '"date":null' "$work/out" || fail "a run without --date wrote a date"
grep -q '"competitors":\[\]' "$work/out" || fail "a run without --configurations listed competitors"
grep -q '"only_shapes_pooled":true' "$work/out" || fail "no grammar reports is not only shapes"

# ---- failures write nothing ----
printf '{"kept":1}\n' >"$work/kept.json"
kept() { [ "$(cat "$work/kept.json")" = '{"kept":1}' ] || fail "$1 replaced its --out"; }
printf 'not a record\n' >"$work/bad.jsonl"
status 1 "a week line that is not a record" "${base[@]}" --week "$work/bad.jsonl" --out "$work/kept.json"
grep -qF "kiv bench fleet: --week '$work/bad.jsonl': line 1: not a feedback record" "$work/err" ||
  { cat "$work/err"; fail "no message for a bad week"; }
kept "a bad week"
printf '{"configurations":[{"id":5}]}' >"$work/configurations.json"
status 1 "configurations of the wrong kind" "${base[@]}" "${rest[@]}" --configurations "$work/configurations.json" \
  --out "$work/kept.json"
grep -qF "/configurations/0/id: expected a string, in --configurations '$work/configurations.json'" "$work/err" ||
  fail "no pointer or file for a bad configuration: $(cat "$work/err")"
kept "bad configurations"
# A file of the wrong kind would read as holding nothing; it is refused
# with its option and file named. One row a line: the option, the file's
# text, what standard error says before ", in <option> '<file>'".
while IFS='|' read -r option text said; do
  [ -n "$option" ] || continue
  printf '%s\n' "$text" >"$work/wrong.json"
  status 1 "$option $text" "${base[@]}" --week "$data/week1.jsonl" "$option" "$work/wrong.json" --out "$work/kept.json"
  grep -qxF "kiv bench fleet: $said, in $option '$work/wrong.json' (json_reading)" "$work/err" ||
    fail "$option $text said: $(cat "$work/err")"
  kept "$option $text"
done <<ROWS
--configurations|7|the document's root: expected an object
--configurations|[]|the document's root: expected an object
--configurations|null|the document's root: expected an object
--configurations|{"configurations": 7}|/configurations: expected an array of configurations
--configurations|{"configs": []}|/configurations: expected an array of configurations
--held-out|7|the document's root: expected an object
--held-out|null|the document's root: expected an object
--held-out|{"shapes": 7}|/shapes: expected an array of shapes
--held-out|{"shapes": [{"shape": 5}]}|/shapes/0/shape: expected a string
--pooled|{"shapes": [{"shape": 5}]}|/shapes/0/shape: expected a string
ROWS
# Empty lists are lists: no competitors, no held-out shapes.
printf '{"configurations": []}\n' >"$work/no-configurations.json"
printf '{"shapes": []}\n' >"$work/no-shapes.json"
status 0 "empty lists" "${base[@]}" --week "$data/week1.jsonl" --configurations "$work/no-configurations.json" \
  --held-out "$work/no-shapes.json"
grep -q '"competitors":\[\]' "$work/out" && grep -q '"held_out_shapes":0' "$work/out" ||
  fail "empty lists read as $(cat "$work/out")"
printf '{' >"$work/pooled.json"
status 2 "a pooled report that is not JSON" "${fleet[@]}" --pooled "$work/pooled.json" --out "$work/kept.json"
grep -qF -- "--pooled '$work/pooled.json': not valid JSON at line 1, column 2" "$work/err" ||
  fail "the broken pooled report is not named: $(cat "$work/err")"
kept "a bad pooled report"
status 1 "the empty lexicon at L3" "${core[@]}" --week "$data/week1.jsonl" --lexicon "$2/lexicon/empty.lexicon.json" \
  --out "$work/kept.json"
kept "an empty lexicon"
status 2 "a week that cannot be read" "${base[@]}" --week "$work/none.jsonl" --out "$work/kept.json"
status 2 "an evaluation file that cannot be read" "$kiv" bench fleet --catalogue "$data/catalogue.json" \
  --evaluation "$work/none.json" --week "$data/week1.jsonl" --lexicon "$lexicon" --out "$work/kept.json"
status 2 "a pooled report that cannot be read" "${fleet[@]}" --pooled "$work/none.json" --out "$work/kept.json"
status 2 "a lexicon that names no file" "${core[@]}" "${rest[@]}" --lexicon "$work/none.lexicon.json" \
  --out "$work/kept.json"
kept "an unreadable input"
mkdir "$work/folder"
status 2 "an --out that is a folder" "${fleet[@]}" --out "$work/folder"

# ---- the command line ----
status 2 "no --week" "${base[@]}"
status 2 "no --evaluation" "$kiv" bench fleet --catalogue "$data/catalogue.json" --week "$data/week1.jsonl"
status 2 "no --catalogue" "$kiv" bench fleet --evaluation "$data/evaluation.json" --week "$data/week1.jsonl"
status 2 "an empty --lexicon" "${core[@]}" "${rest[@]}" --lexicon=
for date in 2026-13-01 2026-02-30 26-12-14 2026-12-14x ""; do
  status 2 "the date '$date'" "${base[@]}" "${rest[@]}" --date "$date"
done
status 2 "a second --evaluation" "${fleet[@]}" --evaluation "$data/evaluation.json"
grep -q "'--evaluation' is given twice" "$work/err" || fail "the repeated option is not named"
status 2 "an unknown option" "${fleet[@]}" --rung L1
status 2 "a stray argument" "${fleet[@]}" extra
status 2 "an option without its value" "${fleet[@]}" --out
"$kiv" help 2>&1 | grep -q 'kiv bench fleet --catalogue FILE --week FILE \[--week FILE\]...' ||
  fail "kiv help does not list bench fleet"
ls "$work" | grep -q '\.tmp' && fail "a temporary file was left behind"
echo "bench fleet: ok"
