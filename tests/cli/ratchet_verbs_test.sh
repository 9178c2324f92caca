#!/usr/bin/env bash
# The ratchet and typo verbs of `kiv`: exit 0 when every limit holds, 1 on a
# breach (the report still written, no baseline), 2 for usage or bad input
# (nothing written); output unchanged under a comma-decimal locale and,
# for typo, at any thread count.
# Usage: ratchet_verbs_test.sh <kiv>
set -u
kiv=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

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
 {"id":"cancel","agent":"$agent","query":"cancel the order","label":"cancel_order"},
 {"id":"show","agent":"$agent","query":"show all orders please","label":"list_orders"}]}
JSON
# Without a lexicon: an empty lexicon file, whatever lies beside the library
# (a --lexicon that names no file is refused).
cat >"$work/no-lexicon.json" <<'JSON'
{"attribution":"Open English WordNet (https://en-word.net/), CC BY 4.0, derived from Princeton WordNet. See NOTICE beside this file.","derivation":{},"kept":"noun and verb lemmas; derivational links between them, stored symmetrically; verb synset membership with singleton synsets dropped. For drafting a client's vocabulary file only, and read by no rung: noun synset membership with singleton synsets dropped, and irregular verb forms mapped to every base WordNet writes them under. No glosses, no examples, no other relation, no adjective and no adverb.","licence":"CC BY 4.0","noun_synsets":{},"source":"Open English WordNet 2024","synset_nouns":{},"synset_verbs":{},"verb_forms":{},"verb_synsets":{}}
JSON
ratchet() {
  "$kiv" ratchet --cases "$work/cases.json" --catalogue "$work/catalogue.json" --rung L1 --lexicon "$work/no-lexicon.json" "$@"
}
typo() {
  "$kiv" typo --cases "$work/cases.json" --catalogue "$work/catalogue.json" --rung L1 --lexicon "$work/no-lexicon.json" "$@"
}

# A clean run writes its report and baseline; its own baseline then holds.
ratchet --report "$work/report.json" --write-baseline "$work/baseline.json" >"$work/lines.out" 2>"$work/lines.err"
[ $? -eq 0 ] || fail "a clean ratchet run failed: $(cat "$work/lines.err")"
cat >"$work/expected.out" <<'TEXT'
  cases                  : 3
  answered correctly     : 3/3 (100.0%), a tool named wrongly 0
  coverage               : 2/3 resolved (66.7%)
  precision              : 2/2 right (100.0%)
  forced wrong           : 0 (on a write: 0)
  guessed                : 0 resolved where the case needs clarification
  asked about the label  : 1
  missed                 : 0
  arguments              : 0 checked, 0 wrong, 0 missed
  writes                 : 1/1 answered correctly, 0 resolved, 0 right, 0 guessed, a tool named wrongly 0
  decided by admission   : 2/2 right
TEXT
cmp -s "$work/lines.out" "$work/expected.out" || fail "ratchet lines differ: $(diff "$work/expected.out" "$work/lines.out")"
[ ! -s "$work/lines.err" ] || fail "a clean run reported: $(cat "$work/lines.err")"
cat >"$work/expected.json" <<'JSON'
{
  "cases": 3,
  "resolved": 2,
  "right": 2,
  "forced_wrong": 0,
  "forced_wrong_write": 0,
  "guessed": 0,
  "asked": 1,
  "missed": 0,
  "correct": 3,
  "named_wrong": 0,
  "arguments_checked": 0,
  "arguments_wrong": 0,
  "arguments_missed": 0,
  "coverage": 0.6666666666666666,
  "answered": 1,
  "precision": 1,
  "writes": {
    "cases": 1,
    "resolved": 0,
    "right": 0,
    "forced_wrong": 0,
    "forced_wrong_write": 0,
    "guessed": 0,
    "asked": 1,
    "missed": 0,
    "correct": 1,
    "named_wrong": 0,
    "arguments_checked": 0,
    "arguments_wrong": 0,
    "arguments_missed": 0,
    "coverage": 0,
    "answered": 1,
    "precision": 0
  }
}
JSON
cmp -s "$work/report.json" "$work/expected.json" || fail "report differs: $(diff "$work/expected.json" "$work/report.json")"
cat >"$work/expected.json" <<'JSON'
{
  "max_forced_wrong": 0,
  "min_right": 2,
  "max_arguments_wrong": 0,
  "max_arguments_missed": 0,
  "max_guessed": 0,
  "min_correct": 3,
  "max_named_wrong": 0,
  "min_write_correct": 1,
  "max_write_guessed": 0
}
JSON
cmp -s "$work/baseline.json" "$work/expected.json" || fail "baseline differs: $(cat "$work/baseline.json")"
ratchet --baseline "$work/baseline.json" >"$work/again.out" 2>"$work/again.err"
[ $? -eq 0 ] || fail "the run's own baseline did not hold: $(cat "$work/again.err")"
cmp -s "$work/again.out" "$work/lines.out" || fail "a second run printed other lines"

# Under a comma-decimal locale nothing changes.
LC_ALL=de_DE.UTF-8 ratchet >"$work/de.out" 2>/dev/null
cmp -s "$work/de.out" "$work/lines.out" || fail "the locale changed the lines"

# A breach: exit 1, the sentence on standard error, the report written,
# no baseline; a looser baseline lists what the run beats.
echo '{"min_right":9,"max_forced_wrong":5}' >"$work/strict.json"
ratchet --baseline "$work/strict.json" --report "$work/breach.json" --write-baseline "$work/none.json" \
  >/dev/null 2>"$work/breach.err"
[ $? -eq 1 ] || fail "a broken floor passed"
grep -qx 'resolved-right fell to 2 from at least 9' "$work/breach.err" || fail "no breach: $(cat "$work/breach.err")"
grep -qx 'forced-wrong is 0, below the limit of 5' "$work/breach.err" || fail "no tighter line"
[ -f "$work/breach.json" ] || fail "no report after a breach"
[ ! -e "$work/none.json" ] || fail "a baseline was written after a breach"

# Bad input: nothing written; exit 2 for a bad command line or an input
# that cannot be read, 1 for a well-formed input the library refuses.
bad() {
  local expected=$1 why=$2
  shift 2
  "$@" --report "$work/bad.json" --write-baseline "$work/bad-baseline.json" >/dev/null 2>"$work/bad.err"
  status=$?
  [ $status -eq "$expected" ] || fail "$why: exit $status, not $expected"
  [ ! -e "$work/bad.json" ] && [ ! -e "$work/bad-baseline.json" ] || fail "$why: a file was written"
  ls -A "$work" | grep -q '\.tmp$' && fail "$why: a temporary file was left"
  [ -s "$work/bad.err" ] || fail "$why: no message"
}
echo '[{"id":"x"}]' >"$work/array.json"
echo '{"cases":[{"id":1}]}' >"$work/wrong-kind.json"
echo '{"min_right":1.5}' >"$work/fraction.json"
echo '{"cases":[{"id":"a","query":"list orders"}]}' >"$work/tuning-only.json"
bad 1 "cases that are an array" "$kiv" ratchet --cases "$work/array.json" --catalogue "$work/catalogue.json" --rung L1
grep -q '(json_reading)' "$work/bad.err" || fail "no reader's message: $(cat "$work/bad.err")"
bad 1 "a member of the wrong kind" "$kiv" ratchet --cases "$work/wrong-kind.json" --catalogue "$work/catalogue.json" \
  --rung L1
grep -q '/cases/0/id: expected a string' "$work/bad.err" || fail "no pointer: $(cat "$work/bad.err")"
bad 1 "a fractional limit" ratchet --baseline "$work/fraction.json"
grep -q '/min_right: expected an integer' "$work/bad.err" || fail "no limit message: $(cat "$work/bad.err")"
bad 2 "an unknown rung" "$kiv" ratchet --cases "$work/cases.json" --catalogue "$work/catalogue.json" --rung L9
bad 1 "L2 without a lexicon" "$kiv" ratchet --cases "$work/cases.json" --catalogue "$work/catalogue.json" --rung L2 \
  --lexicon "$work/no-lexicon.json"
# Without --lexicon the cases are read as a plan call that names none reads
# them: the lexicon beside the library is not read, so L2 is refused.
bad 2 "L2 without --lexicon" "$kiv" ratchet --cases "$work/cases.json" --catalogue "$work/catalogue.json" --rung L2
grep -q -- '--lexicon is required at rung L2' "$work/bad.err" || fail "L2 read a lexicon: $(cat "$work/bad.err")"
bad 1 "no held-out case" "$kiv" ratchet --cases "$work/tuning-only.json" --catalogue "$work/catalogue.json" \
  --rung L1 --split held-out
bad 2 "an unknown split" ratchet --split some
bad 2 "no --rung" "$kiv" ratchet --cases "$work/cases.json" --catalogue "$work/catalogue.json"
bad 2 "a missing case file" "$kiv" ratchet --cases "$work/absent.json" --catalogue "$work/catalogue.json" --rung L1
bad 2 "a value for --every" typo --every=yes
bad 2 "no thread count" typo --threads none
echo '{"cases":[{"id":"a","query":"do it now"}]}' >"$work/no-content.json"
bad 1 "no misspelt variant" "$kiv" typo --cases "$work/no-content.json" --catalogue "$work/catalogue.json" --rung L1 \
  --lexicon "$work/no-lexicon.json"

# The split keeps the tuning cases ("list my orders" is held out).
ratchet --split tuning >"$work/tuning.out" 2>/dev/null
[ $? -eq 0 ] || fail "the tuning split failed"
grep -qx '  cases                  : 2' "$work/tuning.out" || fail "the tuning split kept: $(head -1 "$work/tuning.out")"
ratchet --split held-out >"$work/held.out" 2>/dev/null
grep -qx '  cases                  : 1' "$work/held.out" || fail "the held-out split kept: $(head -1 "$work/held.out")"

# typo: the same bytes at one and at eight threads, with a typed vocabulary.
echo '{"version":1,"settings":{"slips":false}}' >"$work/typed.json"
typo --typed-vocabulary "$work/typed.json" --report "$work/typo1.json" --write-baseline "$work/typo-baseline.json" \
  >"$work/typo1.out" 2>"$work/typo1.err"
status1=$?
typo --typed-vocabulary "$work/typed.json" --threads 8 --report "$work/typo8.json" >"$work/typo8.out" 2>"$work/typo8.err"
status8=$?
[ $status1 -eq $status8 ] || fail "the thread count changed the exit status"
cmp -s "$work/typo1.out" "$work/typo8.out" && cmp -s "$work/typo1.err" "$work/typo8.err" &&
  cmp -s "$work/typo1.json" "$work/typo8.json" || fail "the thread count changed the output"
cat >"$work/expected.out" <<'TEXT'
  typo variants          : 18 of 3 cases (dropped 6, inserted 6, swapped 6)
  recovered              : 9 (50.0%)
  asked                  : 6 (33.3%)
  confirmed              : 3 (16.7%)
  declined               : 0 (0.0%)
  wrong read             : 0 (0.0%), 0 of them a write still asking for a value (held at 0)
  wrong write            : 0 called (held at 0)
  typed reading kept     : 21/21 turns, 0 breaches (held at 0)
TEXT
cmp -s "$work/typo1.out" "$work/expected.out" || fail "typo lines differ: $(diff "$work/expected.out" "$work/typo1.out")"
[ $status1 -eq 0 ] || fail "a clean typo run failed: $(cat "$work/typo1.err")"
cat >"$work/expected.json" <<'JSON'
{
  "cases": 3,
  "variants": 18,
  "recovered": 9,
  "asked": 6,
  "confirmed": 3,
  "declined": 0,
  "wrong_read": 0,
  "wrong_write": 0,
  "wrong_write_asking": 0,
  "checked": 21,
  "breaches": 0
}
JSON
cmp -s "$work/typo1.json" "$work/expected.json" || fail "typo report differs: $(cat "$work/typo1.json")"
typo --baseline "$work/typo-baseline.json" >/dev/null 2>&1 || fail "the typo run's own baseline did not hold"
echo '{"min_recovered":999}' >"$work/typo-strict.json"
typo --baseline "$work/typo-strict.json" --write-baseline "$work/typo-none.json" >/dev/null 2>"$work/typo.err"
[ $? -eq 1 ] || fail "a broken typo floor passed"
grep -q '^misspellings recovered fell to [0-9]* from at least 999$' "$work/typo.err" || fail "no typo breach"
[ ! -e "$work/typo-none.json" ] || fail "a typo baseline was written after a breach"
typo --every >"$work/every.out" 2>/dev/null
grep -q '^  typo variants          : [0-9]* of 3 cases (' "$work/every.out" || fail "no exhaustive run"
LC_ALL=de_DE.UTF-8 typo >"$work/typo-de.out" 2>/dev/null
typo >"$work/typo-c.out" 2>/dev/null
cmp -s "$work/typo-de.out" "$work/typo-c.out" || fail "the locale changed the typo lines"
# The table reads its lexicon lazily: the verb keeps the lexicon alive as
# long as the table (it once read a freed one and crashed). Without
# --lexicon a build-tree kiv reads the build's own.
for verb in typo ratchet; do
  "$kiv" "$verb" --cases "$work/cases.json" --catalogue "$work/catalogue.json" --rung L1 >/dev/null 2>&1
  [ $? -le 1 ] || fail "$verb with the build's lexicon did not finish"
done
echo "ok"
