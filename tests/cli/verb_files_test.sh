#!/usr/bin/env bash
# The files every verb of `kiv` names, in one table per fault: an output
# naming one of the verb's inputs (by the same path, through "dir/./", a
# symbolic link or a hard link) or another output is refused, exit 2, with
# both options named and the input left as it was; an empty option value
# and a --lexicon naming no regular file are usage errors that write
# nothing; a broken JSON input is named by its option (or corpus member),
# file, line and column; bytes of no character reach standard error escaped.
# Usage: verb_files_test.sh <kiv> <test-data-dir>
set -u
kiv=$1 data=$2
w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/verb_fixtures.sh"
cp "$data/authoring/vocabulary.json" "$w/vocab.json"
cp "$data/bench/observations/run1.json" "$w/run1.json"
corpus=$data/bench/corpus
lex="--lexicon $w/empty.lexicon.json"

# ---- an output naming an input ----
# One row a line: the output's option, the input's option, the input file
# (in $w), then the arguments with @ where the output path goes.
while IFS='|' read -r out in file arguments; do
  [ -n "$out" ] || continue
  rm -f "$w/dot" "$w/link" "$w/hard"
  ln -s "$w/$file" "$w/link"
  ln "$w/$file" "$w/hard"
  before=$(cksum <"$w/$file")
  for target in "$w/$file" "$w/./$file" "$w/link" "$w/hard"; do
    row="${arguments//@/$target}"
    # shellcheck disable=SC2086 # the row's words are the arguments
    timeout 60 "$kiv" $row >/dev/null 2>"$w/err"
    status=$?
    [ "$status" -eq 2 ] || fail "kiv $row exited $status: $(cat "$w/err")"
    grep -qF -- "$out '$target' names the same file as $in '" "$w/err" || fail "kiv $row said: $(cat "$w/err")"
    [ "$(cksum <"$w/$file")" = "$before" ] || fail "kiv $row changed $file"
  done
done <<ROWS
--out|--catalogue|cat.json|intents --catalogue $w/cat.json --out @
--out|--catalogue|cat.json|route --catalogue $w/cat.json --out @
--report|--catalogue|cat.json|route --catalogue $w/cat.json --out $w/r.cs --report @
--report|--cases|cases.json|ratchet --cases $w/cases.json --catalogue $w/cat.json --rung L1 $lex --report @
--write-baseline|--cases|cases.json|typo --cases $w/cases.json --catalogue $w/cat.json --rung L1 $lex --write-baseline @
--report|--lexicon|empty.lexicon.json|ratchet --cases $w/cases.json --catalogue $w/cat.json --rung L1 $lex --report @
--write-baseline|--cases|dcases.json|dialogues --cases $w/dcases.json --catalogue $w/cat.json --rung L1 --write-baseline @
--out|--log|log.jsonl|feedback cases --log $w/log.jsonl --out @
--log|RECORDS|log.jsonl|feedback append --log @ $w/log.jsonl
--out|--log|log.jsonl|grammar report --log $w/log.jsonl --catalogue $w/acat.json --out @
--out|--catalogue|acat.json|vocabulary mine --catalogue $w/acat.json --log $w/log.jsonl --rung L1 --out @
--out|--vocabulary|vocab.json|vocabulary gate --catalogue $w/acat.json --log $w/log.jsonl --vocabulary $w/vocab.json --rung L1 --apply --out @
--out|--catalogue|acat.json|vocabulary draft --catalogue $w/acat.json $lex --out @
--out|<catalogue.json>|cat.json|merge --out @ $w/cat.json
--out|FILE|cat.json|canonical $w/cat.json --out @
--json|<observations>|run1.json|bench score $corpus $w/run1.json --json @
--out|--catalogue|cat.json|bench local $data/bench/local --catalogue $w/cat.json $lex --out @
ROWS

# ---- two outputs naming one file ----
while IFS='|' read -r out other arguments; do
  [ -n "$out" ] || continue
  rm -f "$w/same.out"
  # shellcheck disable=SC2086
  timeout 60 "$kiv" $arguments >/dev/null 2>"$w/err"
  status=$?
  [ "$status" -eq 2 ] || fail "kiv $arguments exited $status: $(cat "$w/err")"
  grep -qF -- "$out '$w/same.out' names the same file as $other '$w/same.out'" "$w/err" ||
    fail "kiv $arguments said: $(cat "$w/err")"
  [ ! -e "$w/same.out" ] || fail "kiv $arguments wrote the file"
done <<ROWS
--markdown|--json|bench score $corpus $w/run1.json --json $w/same.out --markdown $w/same.out
--write-baseline|--report|route --catalogue $w/cat.json --report $w/same.out --write-baseline $w/same.out
--write-baseline|--report|ratchet --cases $w/cases.json --catalogue $w/cat.json --rung L1 $lex --report $w/same.out --write-baseline $w/same.out
ROWS

# ---- usage errors: empty values, a lexicon that is no file ----
mkdir "$w/folder"
while IFS='|' read -r why arguments; do
  [ -n "$why" ] || continue
  rm -f "$w/kept.out"
  # shellcheck disable=SC2086
  timeout 60 "$kiv" $arguments >/dev/null 2>"$w/err"
  status=$?
  [ "$status" -eq 2 ] || fail "$why: kiv $arguments exited $status: $(cat "$w/err")"
  [ -s "$w/err" ] || fail "$why: no message"
  [ ! -e "$w/kept.out" ] || fail "$why: a file was written"
done <<ROWS
empty --k|grammar report --log $w/log.jsonl --catalogue $w/acat.json --k= --out $w/kept.out
empty --rung|ratchet --cases $w/cases.json --catalogue $w/cat.json --rung= $lex --report $w/kept.out
empty --out|intents --catalogue $w/cat.json --out=
empty --lexicon, mine|vocabulary mine --catalogue $w/acat.json --log $w/log.jsonl --lexicon= --out $w/kept.out
empty --lexicon, gate|vocabulary gate --catalogue $w/acat.json --log $w/log.jsonl --vocabulary $w/vocab.json --lexicon= --apply --out $w/kept.out
empty --json|bench score $corpus $w/run1.json --json= --markdown $w/kept.out
empty --out, merge|merge --out= $w/cat.json
missing lexicon, ratchet L0|ratchet --cases $w/cases.json --catalogue $w/cat.json --rung L0 --lexicon $w/none.json --report $w/kept.out
missing lexicon, typo|typo --cases $w/cases.json --catalogue $w/cat.json --rung L1 --lexicon $w/none.json --report $w/kept.out
missing lexicon, route|route --catalogue $w/cat.json --lexicon $w/none.json --out $w/kept.out
missing lexicon, intents|intents --catalogue $w/cat.json --lexicon $w/none.json --out $w/kept.out
missing lexicon, mine|vocabulary mine --catalogue $w/acat.json --log $w/log.jsonl --lexicon $w/none.json --out $w/kept.out
folder lexicon, gate|vocabulary gate --catalogue $w/acat.json --log $w/log.jsonl --lexicon $w/folder --out $w/kept.out
folder lexicon, grammar|grammar report --log $w/log.jsonl --catalogue $w/acat.json --lexicon $w/folder --out $w/kept.out
ROWS

# ---- a broken JSON input named with its place ----
# The exit status, the name the message gives the file, the arguments.
cp -r "$data/bench/local" "$w/local"
cp "$w/broken.json" "$w/local/injection/items.json"
while IFS='|' read -r expected named arguments; do
  [ -n "$expected" ] || continue
  # shellcheck disable=SC2086
  timeout 60 "$kiv" $arguments >/dev/null 2>"$w/err"
  status=$?
  [ "$status" -eq "$expected" ] || fail "kiv $arguments exited $status: $(cat "$w/err")"
  grep -qF -- "$named: not valid JSON at line 2, column 2: " "$w/err" || fail "kiv $arguments said: $(cat "$w/err")"
done <<ROWS
2|--cases '$w/broken.json'|ratchet --cases $w/broken.json --catalogue $w/cat.json --rung L1 $lex
2|--catalogue '$w/broken.json'|typo --cases $w/cases.json --catalogue $w/broken.json --rung L1 $lex
2|--baseline '$w/broken.json'|ratchet --cases $w/cases.json --catalogue $w/cat.json --rung L1 $lex --baseline $w/broken.json
2|--catalogue '$w/broken.json'|intents --catalogue $w/broken.json
2|--probes '$w/broken.json'|route --catalogue $w/cat.json --probes $w/broken.json
2|--baseline '$w/broken.json'|route --catalogue $w/cat.json --baseline $w/broken.json
2|--cases '$w/broken.json'|dialogues --cases $w/broken.json --catalogue $w/cat.json --rung L1
2|--corpus '$w/broken.json'|vocabulary mine --catalogue $w/acat.json --log $w/log.jsonl --rung L1 --corpus $w/broken.json
2|--catalogue '$w/broken.json'|grammar report --log $w/log.jsonl --catalogue $w/broken.json
2|<catalogue.json> '$w/broken.json'|merge $w/cat.json $w/broken.json
2|FILE '$w/broken.json'|canonical $w/broken.json
2|<observations> '$w/broken.json'|bench score $corpus $w/run1.json $w/broken.json
2|injection/items.json|bench local $w/local $lex
ROWS

# ---- bytes of no character escaped on standard error ----
bad=$(printf '%s/cases\x9b[2J.json' "$w")
"$kiv" ratchet --cases "$bad" --catalogue "$w/cat.json" --rung L1 $lex >/dev/null 2>"$w/err"
[ $? -eq 2 ] || fail "a missing case file was read"
grep -qF 'cases\x9B[2J.json' "$w/err" || fail "the byte was not escaped: $(cat -v "$w/err")"
! grep -q $'\x9b' "$w/err" || fail "byte 0x9B reached standard error"
echo ok
