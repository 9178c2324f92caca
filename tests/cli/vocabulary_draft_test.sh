#!/usr/bin/env bash
# `kiv vocabulary draft`: the draft of a small catalogue over a client file
# that opens with a byte-order mark, compared byte for byte with its golden
# file, the review report on standard error, exit statuses, and nothing
# written on a failure.
# Usage: vocabulary_draft_test.sh <kiv> <test-data-dir>
# With KIV_REGENERATE=1 the golden files are written instead of compared.
set -u
kiv=$1 data=$2/drafts lexicon=$2/lexicon/wordnet_fixture.lexicon.json
golden=$data/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/golden_checks.sh"
draft=("$kiv" vocabulary draft --catalogue "$data/catalogue.json" --lexicon "$lexicon")

status 0 "draft to --out" "${draft[@]}" --client "$data/client.json" --out "$work/draft.json"
same draft.json "$work/draft.json"
same report.txt "$work/err"
[ -s "$work/out" ] && fail "a draft written to --out also went to standard output"
status 0 "draft to standard output" "${draft[@]}" --client "$data/client.json"
cmp -s "$work/draft.json" "$work/out" || fail "standard output differs from --out"

# Failures leave --out as it was and no temporary file behind.
printf '{"kept":1}\n' >"$work/kept.json"
printf '{"version": 1, "colour": 1}' >"$work/refused.json"
status 1 "a client file the reader refuses" "${draft[@]}" --client "$work/refused.json" --out "$work/kept.json"
grep -q "^kiv vocabulary draft: /colour: unknown key" "$work/err" || fail "no refusal message"
status 2 "a --lexicon naming no file" "$kiv" vocabulary draft --catalogue "$data/catalogue.json" \
  --lexicon "$work/absent.json" --out "$work/kept.json"
status 2 "an empty --lexicon" "$kiv" vocabulary draft --catalogue "$data/catalogue.json" --lexicon= \
  --out "$work/kept.json"
status 2 "an unreadable client file" "${draft[@]}" --client "$work/absent.json" --out "$work/kept.json"
status 2 "an unreadable catalogue" "$kiv" vocabulary draft --catalogue "$work/absent.json" --out "$work/kept.json"
[ "$(cat "$work/kept.json")" = '{"kept":1}' ] || fail "a failed draft replaced its --out"
ls "$work" | grep -q '\.tmp' && fail "a temporary file was left behind"
status 2 "no --catalogue" "$kiv" vocabulary draft --lexicon "$lexicon"
status 2 "an unknown option" "${draft[@]}" --vocabulary "$data/client.json"
echo "vocabulary draft: all passed"
