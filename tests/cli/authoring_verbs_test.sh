#!/usr/bin/env bash
# The authoring verbs of `kiv`: the feedback log appended to and turned into
# cases, the grammar report, triage and shipped files, each compared byte for
# byte with its golden file; exit statuses; nothing written on a failure.
# Usage: authoring_verbs_test.sh <kiv> <test-data-dir>
# With KIV_REGENERATE=1 the golden files are written instead of compared.
set -u
kiv=$1 data=$2/authoring
golden=$data/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/golden_checks.sh"
reading=(--catalogue "$data/catalogue.json" --rung L1)

# ---- feedback append ----
status 0 "append to a new log" "$kiv" feedback append --log "$work/log.jsonl" "$data/log.jsonl"
same log.jsonl "$work/log.jsonl"
[ "$(stat -c %a "$work/log.jsonl")" = 600 ] || fail "a new log is not 0600"
grep -q '^kiv feedback append: 10 record(s) appended$' "$work/err" || fail "no append count"
chmod 640 "$work/log.jsonl"
head -1 "$data/log.jsonl" | "$kiv" feedback append --log "$work/log.jsonl" - 2>/dev/null || fail "stdin append"
[ "$(wc -l <"$work/log.jsonl")" -eq 11 ] && [ "$(stat -c %a "$work/log.jsonl")" = 640 ] || fail "stdin append"
cp "$work/log.jsonl" "$work/before.jsonl"
printf '%s\n{"turn":"x","thumb":"Up"}\n' "$(head -1 "$data/log.jsonl")" >"$work/bad.jsonl"
status 1 "a bad record among good ones" "$kiv" feedback append --log "$work/log.jsonl" "$work/bad.jsonl"
grep -qF "kiv feedback append: RECORDS '$work/bad.jsonl': line 2: /thumb: 'Up' is neither up nor down" "$work/err" || fail "no thumb message"
cmp -s "$work/before.jsonl" "$work/log.jsonl" || fail "a refused append wrote something"
mkfifo "$work/fifo"
timeout 10 "$kiv" feedback append --log "$work/fifo" "$data/log.jsonl" 2>/dev/null </dev/null
[ $? -eq 2 ] || fail "a FIFO log was not refused at once"
status 2 "no --log" "$kiv" feedback append "$data/log.jsonl"

# ---- feedback cases ----
status 0 "cases" "$kiv" feedback cases --log "$data/log.jsonl" --out "$work/cases.json"
same cases.json "$work/cases.json"
[ "$(stat -c %a "$work/cases.json")" = 600 ] || fail "a new case file is not 0600"
grep -q '^kiv feedback cases: 9 case(s) of 9; 1 duplicate(s), 1 conflicting pair(s)$' "$work/err" || fail "counts"
total=0
for split in tuning held-out; do
  status 0 "cases $split" "$kiv" feedback cases --log "$data/log.jsonl" --split "$split"
  total=$((total + $(grep -c '"id"' "$work/out")))
done
[ "$total" -eq 9 ] || fail "tuning and held-out cases do not add up to all"
cp "$data/log.jsonl" "$work/torn.jsonl"
printf '{"turn":"half a rec' >>"$work/torn.jsonl"
printf '{"kept":1}\n' >"$work/kept.json"
status 1 "a torn last line" "$kiv" feedback cases --log "$work/torn.jsonl" --out "$work/kept.json"
grep -qF "kiv feedback cases: --log '$work/torn.jsonl': line 11: not a feedback record: " "$work/err" ||
  fail "torn line not named: $(cat "$work/err")"
[ "$(cat "$work/kept.json")" = '{"kept":1}' ] || fail "a failed verb replaced its --out"
ls "$work" | grep -q '\.tmp$' && fail "a temporary file was left behind"
status 0 "skipping bad lines" "$kiv" feedback cases --log "$work/torn.jsonl" --skip-bad-lines
grep -qF -- "--log '$work/torn.jsonl': line 11: not a feedback record: " "$work/err" &&
  grep -q '1 bad line(s) skipped' "$work/err" ||
  fail "skipped line not told"
status 2 "a bad split" "$kiv" feedback cases --log "$data/log.jsonl" --split some
status 2 "a missing log" "$kiv" feedback cases --log "$work/absent.jsonl"

# ---- grammar report ----
status 0 "report" "$kiv" grammar report --log "$data/log.jsonl" "${reading[@]}" \
  --vocabulary "$data/vocabulary.json" --k 2 --out "$work/report.json"
same report.json "$work/report.json"
status 0 "report without a client vocabulary" "$kiv" grammar report --log "$data/log.jsonl" "${reading[@]}"
grep -q '"schema":"kiv-grammar-report/1"' "$work/out" || fail "no report without a client vocabulary"
status 2 "k of 1" "$kiv" grammar report --log "$data/log.jsonl" "${reading[@]}" --k 1
status 2 "k not a number" "$kiv" grammar report --log "$data/log.jsonl" "${reading[@]}" --k 2x

# ---- grammar triage and shipped ----
status 0 "triage" "$kiv" grammar triage --pooled "$data/pooled.json" "${reading[@]}" \
  --vocabulary "$data/vocabulary.json" --agent billing --out "$work/triage.json"
same triage.json "$work/triage.json"
status 0 "shipped" "$kiv" grammar shipped --triage "$work/triage.json" --release 2.1 "${reading[@]}" \
  --vocabulary "$data/vocabulary_next.json" --out "$work/shipped.json"
same shipped.json "$work/shipped.json"
grep -qx 'Reader 2.1: turns of the shape `UNKNOWN` are now read (reported by 2 customers; triage 23759997b3c5).' \
  "$work/err" || fail "no release note"
echo '[{"shape":"ACTION OBJECT","tenants":-1,"reports":1,"turns":1}]' >"$work/negative.json"
status 1 "a negative count" "$kiv" grammar triage --pooled "$work/negative.json" "${reading[@]}"
grep -q '^kiv grammar triage: /0/tenants: ' "$work/err" || fail "count not refused by its pointer"
echo '[{"shape":"ACTION acme","tenants":2,"reports":1,"turns":1}]' >"$work/word.json"
status 1 "a customer word in a pooled shape" "$kiv" grammar triage --pooled "$work/word.json" "${reading[@]}"
grep -q '^kiv grammar triage: /0/shape: ' "$work/err" || fail "shape not refused by its pointer"
grep -q 'acme' "$work/err" && fail "the refused word was echoed"
# The shipped entry's digest is copied into its release note: only the shape
# the triage writes passes.
printf '{"kept":1}\n' >"$work/kept.json"
for digest in '`acme`' 23759997B3C5 23759997b3c; do
  sed "s/\"digest\":\"23759997b3c5\"/\"digest\":\"$digest\"/" "$work/triage.json" >"$work/digest.json"
  status 1 "a triage digest $digest" "$kiv" grammar shipped --triage "$work/digest.json" --release 2.1 \
    "${reading[@]}" --vocabulary "$data/vocabulary_next.json" --out "$work/kept.json"
  grep -qxF "kiv grammar shipped: /entries/3/digest: is not 12 lower-case hexadecimal digits, in --triage '$work/digest.json' (format)" "$work/err" ||
    { cat "$work/err"; fail "digest $digest not refused by its pointer"; }
  [ "$(cat "$work/kept.json")" = '{"kept":1}' ] || fail "a refused digest wrote the shipped file"
done

# ---- alphabet and canonical ----
status 0 "alphabet digest" "$kiv" grammar alphabet --digest
digest=$(cat "$work/out")
status 0 "alphabet" "$kiv" grammar alphabet
[ "$(head -c -1 "$work/out" | sha256sum | cut -d' ' -f1)" = "$digest" ] || fail "the digest is not of the alphabet"
echo '{"b":1,"a":[2,1.50]}' | "$kiv" canonical - >"$work/out" || fail "canonical"
[ "$(cat "$work/out")" = '{"a":[2,1.50],"b":1}' ] || fail "canonical text"
echo 'not json' | "$kiv" canonical - >/dev/null 2>&1
[ $? -eq 2 ] || fail "canonical of bad JSON"
# With --out, the same bytes go to the file and none to standard output;
# a refusal writes none.
for args in "grammar alphabet" "grammar alphabet --digest" "canonical $data/catalogue.json" \
            "canonical $data/catalogue.json --digest"; do
  # shellcheck disable=SC2086 # the words are the arguments
  status 0 "$args" "$kiv" $args
  cp "$work/out" "$work/printed"
  # shellcheck disable=SC2086
  status 0 "$args --out" "$kiv" $args --out "$work/written"
  [ ! -s "$work/out" ] || fail "$args --out also printed"
  cmp -s "$work/printed" "$work/written" || fail "$args --out wrote other bytes than it prints"
done
rm -f "$work/written"
echo 'not json' | "$kiv" canonical - --out "$work/written" >/dev/null 2>&1
[ $? -eq 2 ] && [ ! -e "$work/written" ] || fail "canonical of bad JSON wrote --out"
echo "ok"
