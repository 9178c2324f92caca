#!/usr/bin/env bash
# `kiv vocabulary mine`: the mined vocabulary compared byte for byte with its
# golden file, the rows and figures on standard error, exit statuses, and
# nothing written on a failure.
# Usage: vocabulary_verbs_test.sh <kiv> <test-data-dir>
# With KIV_REGENERATE=1 the golden files are written instead of compared.
set -u
kiv=$1 data=$2/authoring/mine
golden=$data/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
same() {  # same <golden-name> <file>
  if [ "${KIV_REGENERATE:-}" = 1 ]; then mkdir -p "$golden"; cp "$2" "$golden/$1"; return; fi
  cmp -s "$golden/$1" "$2" || { diff "$golden/$1" "$2" | head -20; fail "$1 differs from its golden file"; }
}
status() {  # status <expected> <what> <command...>
  local want=$1 what=$2; shift 2
  "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  [ "$got" -eq "$want" ] || { cat "$work/err"; fail "$what: exit $got, not $want"; }
}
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
status 2 "no --log" "$kiv" vocabulary mine --catalogue "$data/catalogue.json"
status 2 "no --catalogue" "$kiv" vocabulary mine --log "$data/log.jsonl"
status 2 "a support that is not a number" "${mine[@]}" --min-support two
status 2 "an unknown rung" "${mine[@]}" --rung L9
status 2 "an unknown sub-verb" "$kiv" vocabulary dig
ls "$work" | grep -q '\.tmp$' && fail "a temporary file was left behind"
echo "vocabulary verbs: ok"
