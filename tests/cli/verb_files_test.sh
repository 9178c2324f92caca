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
cp -r "$corpus" "$w/priced"
cp "$w/broken.json" "$w/priced/prices.json"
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
2|prices.json|bench score $w/priced $w/run1.json
ROWS

# ---- bytes of no character escaped on standard error ----
bad=$(printf '%s/cases\x9b[2J.json' "$w")
"$kiv" ratchet --cases "$bad" --catalogue "$w/cat.json" --rung L1 $lex >/dev/null 2>"$w/err"
[ $? -eq 2 ] || fail "a missing case file was read"
grep -qF 'cases\x9B[2J.json' "$w/err" || fail "the byte was not escaped: $(cat -v "$w/err")"
! grep -q $'\x9b' "$w/err" || fail "byte 0x9B reached standard error"
# ==== a byte-order mark before a JSON input ====
# Every JSON input reads past a leading UTF-8 byte-order mark as if it were
# not there. Each row runs in a folder of plain inputs and again in a copy
# where the row's file begins with the mark (the paths relative, so that
# the outputs may name them): the status, standard output, standard error
# and the --out file are the same. One row a line: the file (in that
# folder), the arguments.
plain=$w/plain
mkdir "$plain"
kiv=$(cd "$(dirname "$kiv")" && pwd)/$(basename "$kiv")
cp "$w/cat.json" "$w/dcases.json" "$w/acat.json" "$w/log.jsonl" "$w/empty.lexicon.json" "$w/cases.json" \
  "$w/vocab.json" "$w/run1.json" "$plain/"
cp "$data/lexicon/wordnet_fixture.lexicon.json" "$plain/fixture.lexicon.json"
cp "$data/quality/corpus.json" "$plain/qcorpus.json"
cp "$data/quality/catalogue.json" "$plain/qcat.json"
cp "$data/authoring/gate/probes.json" "$data/authoring/gate/route_baseline.json" "$plain/"
cp "$data/authoring/pooled.json" "$corpus/prices.json" "$plain/"
cp -r "$corpus" "$plain/corpus"
printf '{"catalogue":{"tools":[{"name":"list_notes"}]},"rung":"L1","agent":"a","prompt":"list notes"}\n' >"$plain/req.json"
printf '{"value":{"b":2,"a":1}}\n' >"$plain/digest.json"
"$kiv" ratchet --cases "$w/cases.json" --catalogue "$w/cat.json" --rung L1 $lex \
  --write-baseline "$plain/baseline.json" >/dev/null 2>&1 || fail "no ratchet baseline"
rows=0
while IFS='|' read -r file arguments; do
  [ -n "$file" ] || continue
  rm -rf "$w/marked"
  cp -r "$plain" "$w/marked"
  { printf '\357\273\277'; cat "$plain/$file"; } >"$w/marked/$file"
  for side in plain marked; do
    rm -f "$w/$side/out.json"
    # shellcheck disable=SC2086 # the row's words are the arguments
    (cd "$w/$side" && timeout 60 "$kiv" $arguments >../$side.stdout 2>../$side.stderr </dev/null)
    echo "status $?" >>"$w/$side.stdout"
    [ ! -e "$w/$side/out.json" ] || cat "$w/$side/out.json" >>"$w/$side.stdout"
  done
  grep -q '^status [01]$' "$w/plain.stdout" || fail "$file: kiv $arguments failed: $(cat "$w/plain.stderr")"
  cmp -s "$w/plain.stdout" "$w/marked.stdout" ||
    fail "$file with a byte-order mark: kiv $arguments wrote otherwise: $(diff "$w/plain.stdout" "$w/marked.stdout" | head -20)"
  cmp -s "$w/plain.stderr" "$w/marked.stderr" ||
    fail "$file with a byte-order mark: kiv $arguments said otherwise: $(diff "$w/plain.stderr" "$w/marked.stderr" | head -20)"
  rows=$((rows + 1))
done <<ROWS
cases.json|ratchet --cases cases.json --catalogue cat.json --rung L1 --lexicon empty.lexicon.json
cat.json|ratchet --cases cases.json --catalogue cat.json --rung L1 --lexicon empty.lexicon.json
baseline.json|ratchet --cases cases.json --catalogue cat.json --rung L1 --lexicon empty.lexicon.json --baseline baseline.json
empty.lexicon.json|ratchet --cases cases.json --catalogue cat.json --rung L1 --lexicon empty.lexicon.json
fixture.lexicon.json|ratchet --cases cases.json --catalogue cat.json --rung L3 --lexicon fixture.lexicon.json
vocab.json|ratchet --cases cases.json --catalogue cat.json --rung L1 --lexicon empty.lexicon.json --vocabulary vocab.json
dcases.json|dialogues --cases dcases.json --catalogue cat.json --rung L1
probes.json|route --catalogue acat.json --lexicon empty.lexicon.json --probes probes.json --out out.json
route_baseline.json|route --catalogue acat.json --lexicon empty.lexicon.json --probes probes.json --baseline route_baseline.json
log.jsonl|feedback cases --log log.jsonl
log.jsonl|grammar report --log log.jsonl --catalogue acat.json --rung L1
vocab.json|grammar report --log log.jsonl --catalogue acat.json --rung L1 --vocabulary vocab.json
pooled.json|grammar triage --catalogue acat.json --rung L1 --pooled pooled.json --lexicon empty.lexicon.json
vocab.json|vocabulary draft --catalogue acat.json --lexicon empty.lexicon.json --client vocab.json
acat.json|vocabulary draft --catalogue acat.json --lexicon empty.lexicon.json
qcorpus.json|quality report --corpus qcorpus.json --catalogue qcat.json --lexicon empty.lexicon.json
cat.json|merge cat.json acat.json
cat.json|canonical cat.json
run1.json|bench score corpus run1.json
prices.json|bench score corpus run1.json --prices prices.json
corpus/corpus.json|bench score corpus run1.json
corpus/prices.json|bench score corpus run1.json
corpus/tools.json|bench score corpus run1.json
req.json|plan req.json
digest.json|call argument_digest digest.json
ROWS
[ "$rows" -gt 20 ] || fail "only $rows byte-order mark rows ran"
# Standard input too.
{ printf '\357\273\277'; cat "$w/cases.json"; } | "$kiv" canonical - >"$w/marked.stdout" ||
  fail "canonical - refused a byte-order mark"
"$kiv" canonical - <"$w/cases.json" | cmp -s - "$w/marked.stdout" || fail "canonical - read the mark otherwise"
echo ok
