#!/usr/bin/env bash
# `kiv vocabulary mine` and `kiv vocabulary gate`: the mined vocabulary and
# the ledger compared byte for byte with their golden files, the rows,
# figures and gates on standard error, exit statuses, nothing written on a
# failure, and --apply replacing the vocabulary only when every gate held.
# Usage: vocabulary_verbs_test.sh <kiv> <test-data-dir>
# With KIV_REGENERATE=1 the golden files are written instead of compared.
set -u
kiv=$1 data=$2/authoring/mine
golden=$data/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/golden_checks.sh"
mine=("$kiv" vocabulary mine --catalogue "$data/catalogue.json" --log "$data/log.jsonl" --rung L1)

# ---- the mined vocabulary ----
status 0 "mine to --out" "${mine[@]}" --out "$work/mined.json"
same mined.json "$work/mined.json"
same mine.err "$work/err"
status 0 "mine to standard output" "${mine[@]}"
cmp -s "$work/out" "$work/mined.json" || fail "standard output differs from --out"
status 0 "mine over the mined vocabulary" "${mine[@]}" --vocabulary "$work/mined.json"
cmp -s "$work/out" "$work/mined.json" || fail "mining again changed the vocabulary"
grep -q ' 0 accepted;' "$work/err" || fail "mining again accepted a row"

# A ratchet corpus case that the row would break keeps it out.
printf '{"cases":[{"id":"c1","agent":"ops","query":"mail an invoice","label":""}]}' >"$work/corpus.json"
status 0 "mine with a corpus" "${mine[@]}" --corpus "$work/corpus.json"
grep -q ' 0 accepted;' "$work/err" || { cat "$work/err"; fail "a row that breaks the corpus was accepted"; }
status 0 "a support of 9" "${mine[@]}" --min-support 9
grep -q ' 0 accepted;' "$work/err" || fail "a row below the support was accepted"
# The same vocabulary and lines on any number of workers.
for n in 1 4; do
  status 0 "mine on $n worker(s)" "${mine[@]}" --threads $n --out "$work/mined-$n.json"
  same mined.json "$work/mined-$n.json"
  same mine.err "$work/err"
done

# ---- failures write nothing ----
printf '{"kept":1}\n' >"$work/kept.json"
printf '{"version":1,"kin":{"solo":["solo"]}}' >"$work/refused.json"
status 1 "a vocabulary the reader refuses" "${mine[@]}" --vocabulary "$work/refused.json" --out "$work/kept.json"
grep -q '^kiv vocabulary mine: ' "$work/err" || fail "no message for a refused vocabulary"
[ "$(cat "$work/kept.json")" = '{"kept":1}' ] || fail "a failed verb replaced its --out"
status 2 "a log that cannot be read" "$kiv" vocabulary mine --catalogue "$data/catalogue.json" \
  --log "$work/none.jsonl" --out "$work/kept.json"
status 2 "a lexicon that names no file" "${mine[@]}" --lexicon "$work/none.lexicon.json" --out "$work/kept.json"
[ "$(cat "$work/kept.json")" = '{"kept":1}' ] || fail "a failed verb replaced its --out"
# Without --lexicon the log is read as the plan call that names none read
# it: the lexicon beside the library is not read, so L2 and the default L3
# are refused, naming --lexicon and where the package's lexicon is.
for rung in "--rung L2" ""; do
  for verb in mine gate; do
    # shellcheck disable=SC2086 # an empty rung adds no word
    status 2 "$verb at ${rung:-the default rung} without --lexicon" "$kiv" vocabulary $verb \
      --catalogue "$data/catalogue.json" --log "$data/log.jsonl" $rung --out "$work/kept.json"
    grep -q -- "--lexicon is required at rung L[23].*The package's lexicon is looked for at '.*lexicon.json'" \
      "$work/err" || fail "$verb ${rung:-at L3} read a lexicon: $(cat "$work/err")"
  done
done
[ "$(cat "$work/kept.json")" = '{"kept":1}' ] || fail "a failed verb replaced its --out"
status 2 "no --log" "$kiv" vocabulary mine --catalogue "$data/catalogue.json"
status 2 "no --catalogue" "$kiv" vocabulary mine --log "$data/log.jsonl"
status 2 "a support that is not a number" "${mine[@]}" --min-support two
for bad in 0 2x +2 " 2" -1; do
  status 2 "--threads '$bad'" "${mine[@]}" --threads "$bad"
  grep -q -- "--threads '$bad' is not a whole number from 1 to" "$work/err" || fail "--threads '$bad': $(cat "$work/err")"
done
status 2 "an unknown rung" "${mine[@]}" --rung L9
status 2 "an unknown sub-verb" "$kiv" vocabulary dig

# ---- the gates and their ledger ----
gates=$2/authoring/gate
gate=("$kiv" vocabulary gate --catalogue "$data/catalogue.json" --log "$data/log.jsonl" --rung L1)
measured=(--corpus "$gates/corpus.json" --ratchet-baseline "plain=$gates/ratchet_baseline.json"
  --ratchet-baseline "typed=$gates/ratchet_baseline.json" --dialogues "$gates/dialogues.json"
  --dialogue-baseline "$gates/dialogue_baseline.json" --route-baseline "$gates/route_baseline.json"
  --probes "$gates/probes.json")
previous=2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881
status 0 "every gate measured" "${gate[@]}" "${measured[@]}" --previous-digest "$previous" --out "$work/ledger.json"
same ledger.json "$work/ledger.json"
same gate.err "$work/err"
for n in 1 4; do
  status 0 "the gates on $n worker(s)" "${gate[@]}" "${measured[@]}" --previous-digest "$previous" --threads $n \
    --out "$work/ledger-$n.json"
  same ledger.json "$work/ledger-$n.json"
  same gate.err "$work/err"
done
status 0 "the ledger to standard output" "${gate[@]}" "${measured[@]}" --previous-digest "$previous"
cmp -s "$work/out" "$work/ledger.json" || fail "standard output differs from --out"
status 0 "nothing to measure" "${gate[@]}"
grep -q '"not_measured":"no ratchet baseline"' "$work/out" && grep -q '"not_measured":"no dialogues"' "$work/out" ||
  fail "the ledger does not say what was not measured"
grep -qx 'kiv vocabulary gate: dialogue_baseline: held, not measured: no dialogues' "$work/err" ||
  fail "no line for a gate that measured nothing"
status 0 "every case held out" "${gate[@]}" --ratchet-baseline "plain=$gates/ratchet_baseline.json"
grep -q '"not_measured":"no tuning case in the ratchet corpus"' "$work/out" || fail "no reason for an empty corpus"

# A gate that fails prints the ledger, exits 1 and applies nothing.
printf '{"version":1}\n' >"$work/vocabulary.json"
chmod 640 "$work/vocabulary.json"
cp "$work/vocabulary.json" "$work/vocabulary.before"
printf '{"min_correct":3}\n' >"$work/strict.json"
status 1 "a failed gate" "${gate[@]}" --vocabulary "$work/vocabulary.json" --corpus "$gates/corpus.json" \
  --ratchet-baseline "typed=$work/strict.json" --apply
grep -q '^{"applied":false,.*"failed_gate":"ratchet_baseline",' "$work/out" || fail "no ledger of a failed gate"
grep -qx 'kiv vocabulary gate: ratchet_baseline: failed: typed: correct answers fell to 2 from at least 3' \
  "$work/err" || fail "no line for the failed gate"
cmp -s "$work/vocabulary.before" "$work/vocabulary.json" || fail "a failed gate changed the vocabulary"
printf '{"version":"1","rung":"L3","resolve_rate":1,"collisions":[]}\n' >"$work/moved.json"
status 1 "a route baseline that moved" "${gate[@]}" --vocabulary "$work/vocabulary.json" --apply \
  --route-baseline "$work/moved.json" --probes "$gates/probes.json"
grep -q '"failed_gate":"vocabulary_check_and_route"' "$work/out" || fail "a route finding did not fail the gate"
cmp -s "$work/vocabulary.before" "$work/vocabulary.json" || fail "a failed gate changed the vocabulary"

# Every gate held: the vocabulary is replaced (its mode kept), then the ledger written.
status 0 "apply" "${gate[@]}" "${measured[@]}" --vocabulary "$work/vocabulary.json" --apply --out "$work/applied.json"
cmp -s "$work/vocabulary.json" "$golden/mined.json" || fail "--apply did not write the mined vocabulary"
[ "$(stat -c %a "$work/vocabulary.json")" = 640 ] || fail "--apply changed the vocabulary's mode"
grep -q '^{"applied":true,' "$work/applied.json" || fail "the ledger does not say it was applied"
cp -p "$work/vocabulary.before" "$work/vocabulary.json"
status 0 "apply, the ledger to standard output" "${gate[@]}" --vocabulary "$work/vocabulary.json" --apply
cmp -s "$work/vocabulary.json" "$golden/mined.json" && grep -q '^{"applied":true,' "$work/out" ||
  fail "--apply without --out"
status 0 "apply with nothing to accept" "${gate[@]}" --vocabulary "$work/vocabulary.json" --apply
grep -q '^{"applied":false,"candidates":0,"failed_gate":null,' "$work/out" || fail "applied without a row"
cmp -s "$work/vocabulary.json" "$golden/mined.json" || fail "a run without rows changed the vocabulary"

# Refusals write nothing.
cp "$work/vocabulary.before" "$work/vocabulary.json"
status 1 "a vocabulary the reader refuses" "${gate[@]}" --vocabulary "$work/refused.json" --out "$work/kept.json"
grep -q '^kiv vocabulary gate: ' "$work/err" || fail "no message for a refused vocabulary"
printf '{"min_correct":"3"}\n' >"$work/bad_baseline.json"
status 1 "a ratchet baseline that is not one" "${gate[@]}" --vocabulary "$work/vocabulary.json" --apply \
  --ratchet-baseline "plain=$work/bad_baseline.json" --out "$work/kept.json"
cmp -s "$work/vocabulary.before" "$work/vocabulary.json" || fail "a refused run changed the vocabulary"
status 2 "a baseline file that cannot be read" "${gate[@]}" --ratchet-baseline "plain=$work/none.json" \
  --out "$work/kept.json"
status 2 "probes that name no file" "${gate[@]}" --route-baseline "$gates/route_baseline.json" \
  --probes "$work/none.json" --out "$work/kept.json"
status 2 "a lexicon that names no file" "${gate[@]}" --lexicon "$work/none.lexicon.json" --out "$work/kept.json"
[ "$(cat "$work/kept.json")" = '{"kept":1}' ] || fail "a failed verb replaced its --out"
for bad in "--dialogues $gates/dialogues.json" "--dialogue-baseline $gates/dialogue_baseline.json" \
  "--route-baseline $gates/route_baseline.json" "--probes $gates/probes.json" "--apply" \
  "--ratchet-baseline $gates/ratchet_baseline.json" "--ratchet-baseline =$gates/ratchet_baseline.json" \
  "--ratchet-baseline a=" "--ratchet-baseline a=x --ratchet-baseline a=y" "--previous-digest 12ab" \
  "--previous-digest ${previous^^}" "--min-support two" "--threads 0" "--threads 2x"; do
  # shellcheck disable=SC2086
  status 2 "usage: $bad" "${gate[@]}" $bad --out "$work/kept.json"
done
status 2 "no --log" "$kiv" vocabulary gate --catalogue "$data/catalogue.json"
[ "$(cat "$work/kept.json")" = '{"kept":1}' ] || fail "a failed verb replaced its --out"
ls "$work" | grep -q '\.tmp$' && fail "a temporary file was left behind"
echo "vocabulary verbs: ok"
