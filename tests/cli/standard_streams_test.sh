#!/usr/bin/env bash
# The standard streams of every verb of `kiv` that writes its document to
# standard output. When that document cannot be written (>/dev/full, a
# closed standard output) the verb exits 2 and says so as the one line on
# standard error, naming standard output: nothing is claimed after it, no
# file written beside it appears, and `vocabulary gate --apply` leaves the
# vocabulary as it was. Then standard error bound to one of a verb's files
# (2<>, 2>>): refused with exit status 2 before anything is read or
# written, the file left as it was; and standard output bound to the
# lexicon a plan request names.
# Usage: standard_streams_test.sh <kiv> <test-data-dir> [<extract-fixtures> <mono-lib>]
set -u
kiv=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") data=$2 fixtures=${3:-} mono=${4:-}
w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/verb_fixtures.sh"
printf '{"catalogue":{"tools":[{"name":"list_notes"}]},"rung":"L1","agent":"a","prompt":"list notes"}\n' >"$w/req.json"
"$kiv" grammar triage --pooled "$data/authoring/pooled.json" --catalogue "$w/acat.json" --rung L1 \
  --out "$w/triage.json" 2>/dev/null || fail "no triage file"
printf '{"version":1}\n' >"$w/vocabulary.json"

lex="--lexicon $w/empty.lexicon.json" fx=$data/lexicon/wordnet_fixture.lexicon.json
fl=$data/authoring/fleet mine=$data/authoring/mine g=$data/authoring/gate
R="--cases $w/cases.json --catalogue $w/cat.json --rung L1 $lex"
L="--log $w/log.jsonl --catalogue $w/acat.json --rung L1"
Q="--catalogue $data/quality/catalogue.json"
# The gate over the mining fixture accepts a row and every gate holds, so
# --apply replaces the vocabulary when the ledger is written.
G="--catalogue $mine/catalogue.json --log $mine/log.jsonl --rung L1 --corpus $g/corpus.json
 --ratchet-baseline plain=$g/ratchet_baseline.json --dialogues $g/dialogues.json
 --dialogue-baseline $g/dialogue_baseline.json --route-baseline $g/route_baseline.json --probes $g/probes.json"
G=$(echo $G)
made=$w/made

# ---- a document standard output cannot take ----
# One row a line: the verb, its arguments (the document to standard
# output), the files it writes beside the document. A run to a file shows
# that the row writes its document and those files; then each of
# >/dev/full and >&- must give exit status 2, one line on standard error
# naming standard output, none of the files, and the vocabulary unchanged.
check_row() {
  local verb=$1 arguments=$2 files=${3:-} file how status line
  rm -rf "$made" && mkdir "$made"
  cp "$w/vocabulary.json" "$made/vocabulary.json"
  # shellcheck disable=SC2086 # the row's words are the arguments
  timeout 60 "$kiv" $arguments >"$w/out" 2>"$w/err" </dev/null
  status=$?
  [ "$status" -le 1 ] && [ -s "$w/out" ] || fail "$verb: kiv $arguments exited $status: $(cat "$w/err")"
  for file in $files; do [ -e "$file" ] || fail "$verb: kiv $arguments wrote no $file"; done
  for how in full closed; do
    rm -rf "$made" && mkdir "$made"
    cp "$w/vocabulary.json" "$made/vocabulary.json"
    # shellcheck disable=SC2086
    case $how in
      full) timeout 60 "$kiv" $arguments >/dev/full 2>"$w/err" </dev/null ;;
      closed) timeout 60 "$kiv" $arguments >&- 2>"$w/err" </dev/null ;;
    esac
    status=$?
    [ "$status" -eq 2 ] || fail "$verb >$how: kiv $arguments exited $status: $(cat "$w/err")"
    line=$(cat "$w/err")
    [ "$(wc -l <"$w/err")" -eq 1 ] && [[ $line == "kiv $verb: standard output could not be written: "* ]] ||
      fail "$verb >$how: kiv $arguments said: $line"
    for file in $files; do [ ! -e "$file" ] || fail "$verb >$how: kiv $arguments wrote $file"; done
    cmp -s "$made/vocabulary.json" "$w/vocabulary.json" || fail "$verb >$how: kiv $arguments applied the vocabulary"
    [ "$(ls -A "$made")" = vocabulary.json ] || fail "$verb >$how: kiv $arguments left $(ls -A "$made")"
  done
  rows=$((rows + 1))
}
rows=0
while IFS='|' read -r verb arguments files; do
  [ -n "$verb" ] && check_row "$verb" "$arguments" "$files"
done <<ROWS
call|call version
plan|plan $w/req.json
merge|merge $w/cat.json $w/acat.json
bench score|bench score $data/bench/corpus $data/bench/observations/run1.json --json $made/score.json|$made/score.json
bench local|bench local $data/bench/local --lexicon $fx
bench fleet|bench fleet --catalogue $fl/catalogue.json --week $fl/week1.jsonl --evaluation $fl/evaluation.json --lexicon $fx
dialogues|dialogues --cases $w/dcases.json --catalogue $w/cat.json --rung L1 $lex --report $made/report.json|$made/report.json
intents|intents --catalogue $w/cat.json $lex
lexicon|lexicon --wordnet $data/lexicon/wordnet_fixture.xml --notice $made/NOTICE|$made/NOTICE
route|route --catalogue $w/cat.json $lex --report $made/report.json --write-baseline $made/baseline.json|$made/report.json $made/baseline.json
quality|quality corpus $Q --lexicon $fx
quality|quality report --corpus $data/quality/corpus.json $Q --lexicon $fx
ratchet|ratchet $R --report $made/report.json --write-baseline $made/baseline.json|$made/report.json $made/baseline.json
typo|typo $R --every --report $made/report.json --write-baseline $made/baseline.json|$made/report.json $made/baseline.json
feedback cases|feedback cases --log $w/log.jsonl
grammar report|grammar report $L $lex
grammar triage|grammar triage --pooled $data/authoring/pooled.json --catalogue $w/acat.json --rung L1 $lex
grammar shipped|grammar shipped --triage $w/triage.json --release 2.1 --catalogue $w/acat.json --rung L1 $lex
grammar alphabet|grammar alphabet
vocabulary mine|vocabulary mine $L
vocabulary gate|vocabulary gate $G --vocabulary $made/vocabulary.json --apply
vocabulary draft|vocabulary draft --catalogue $w/acat.json $lex
canonical|canonical $w/cases.json
canonical|canonical $w/cases.json --digest
intents|intents --help
ROWS
if [ -n "$fixtures" ] && [ -n "$mono" ]; then
  check_row tools "tools --assembly-path $fixtures/clash/Clash.dll --search-path $mono"
fi
[ "$rows" -ge 25 ] || fail "only $rows rows ran"

# The row of `vocabulary gate` applies when its ledger is written.
cp "$w/vocabulary.json" "$w/applied.json"
# shellcheck disable=SC2086
"$kiv" vocabulary gate $G --vocabulary "$w/applied.json" --apply >"$w/ledger.json" 2>"$w/err" ||
  fail "the gate did not hold: $(cat "$w/err")"
! cmp -s "$w/applied.json" "$w/vocabulary.json" || fail "the gate applied nothing: $(cat "$w/err")"
grep -qF '"applied":true' "$w/ledger.json" || fail "the ledger does not say applied: $(cat "$w/ledger.json")"

# A reader that goes away (a pipe closed before the reply) is such a
# failure too, not the end of the process by SIGPIPE.
mkfifo "$w/pipe"
exec 7<>"$w/pipe" 8>"$w/pipe"
exec 7<&-
"$kiv" canonical "$w/cases.json" >&8 2>"$w/err"
status=$?
exec 8>&-
[ "$status" -eq 2 ] || fail "canonical into a pipe nobody reads exited $status: $(cat "$w/err")"
grep -qx 'kiv canonical: standard output could not be written: Broken pipe (input_output)' "$w/err" ||
  fail "canonical into a pipe nobody reads said: $(cat "$w/err")"

# ---- standard error that is one of the verb's files ----
# Refused before anything is read or written, without a word (it would go
# into the file); the file stays as it was and no output appears. So is a
# fault of the command line itself, found before the verb's files are known
# (an unknown option, a bad value, an option twice or empty, a missing
# option, a second records file, an unknown verb or sub-verb), when standard
# error is a file an argument names however it is named (--opt=value,
# NAME=FILE, a link, /dev/fd/N) or standard input's file.
mkdir "$w/bound"
cp "$w/cat.json" "$w/log.jsonl" "$w/cases.json" "$w/req.json" "$w/bound/"
head -1 "$w/log.jsonl" >"$w/bound/records.jsonl"
echo '{"b":1}' >"$w/bound/doc.json"
echo '{}' >"$w/bound/old.json"
ln -s cat.json "$w/bound/link.json"
while IFS='|' read -r file command; do
  [ -n "$file" ] || continue
  before=$(cksum <"$file")
  (eval "timeout 60 \"\$kiv\" $command" >"$w/out")
  status=$?
  [ "$status" -eq 2 ] || fail "kiv $command exited $status"
  [ "$(cksum <"$file")" = "$before" ] || fail "kiv $command changed $file: $(cat "$file")"
  [ ! -s "$w/out" ] || fail "kiv $command wrote $(cat "$w/out")"
  [ ! -e "$w/bound/new.json" ] || fail "kiv $command wrote its output"
done <<ROWS
$w/bound/cat.json|intents --catalogue $w/bound/cat.json $lex --out $w/bound/new.json 2<>$w/bound/cat.json
$w/bound/cat.json|intents --catalogue $w/bound/cat.json $lex 2>>$w/bound/cat.json
$w/bound/log.jsonl|feedback append --log $w/bound/log.jsonl $w/bound/records.jsonl 2>>$w/bound/log.jsonl
$w/bound/records.jsonl|feedback append --log $w/bound/new.json $w/bound/records.jsonl 2>>$w/bound/records.jsonl
$w/bound/records.jsonl|feedback append --log $w/bound/new.json <$w/bound/records.jsonl 2>>$w/bound/records.jsonl
$w/bound/old.json|canonical $w/bound/doc.json --out $w/bound/old.json 2>>$w/bound/old.json
$w/bound/cases.json|ratchet --cases $w/bound/cases.json --catalogue $w/cat.json --rung L1 $lex 2<>$w/bound/cases.json
$w/bound/req.json|plan $w/bound/req.json 2<>$w/bound/req.json
$w/bound/req.json|call version $w/bound/req.json 2>>$w/bound/req.json
$w/bound/cat.json|intents --catalogue $w/bound/cat.json $lex --rung L9 2<>$w/bound/cat.json
$w/bound/log.jsonl|feedback append --log $w/bound/log.jsonl $w/bound/records.jsonl $w/bound/records.jsonl 2>>$w/bound/log.jsonl
$w/bound/old.json|intents --catalogue $w/bound/cat.json $lex --out $w/bound/old.json --bogus 2>>$w/bound/old.json
$w/bound/cat.json|intents --catalogue $w/bound/cat.json --catalogue $w/bound/cat.json $lex 2>>$w/bound/cat.json
$w/bound/cat.json|intents --catalogue=$w/bound/cat.json $lex --out= 2>>$w/bound/cat.json
$w/bound/cases.json|ratchet --cases $w/bound/cases.json --catalogue $w/cat.json $lex 2>>$w/bound/cases.json
$w/bound/cases.json|vocabulary gate $L --ratchet-baseline=plain=$w/bound/cases.json --bogus 2>>$w/bound/cases.json
$w/bound/cat.json|intents --catalogue $w/bound/link.json $lex --threads 2x 2>>$w/bound/cat.json
$w/bound/cat.json|intents --catalogue /dev/fd/3 $lex --rung L9 3<$w/bound/cat.json 2>>$w/bound/cat.json
$w/bound/log.jsonl|feedback apend --log $w/bound/log.jsonl 2>>$w/bound/log.jsonl
$w/bound/cat.json|$w/bound/cat.json 2>>$w/bound/cat.json
$w/bound/records.jsonl|feedback append --log $w/bound/new.json --bogus <$w/bound/records.jsonl 2>>$w/bound/records.jsonl
ROWS
# The same fault is told where standard error is a pipe, or a file no
# argument names.
said="kiv intents: --rung 'L9' is no rung L0 to L5"
# shellcheck disable=SC2086 # $lex is the option and its value
"$kiv" intents --catalogue "$w/bound/cat.json" $lex --rung L9 2>&1 >/dev/null | grep -qxF "$said" ||
  fail "the fault was not told into a pipe"
# shellcheck disable=SC2086
"$kiv" intents --catalogue "$w/bound/cat.json" $lex --rung L9 2>"$w/err"
[ $? -eq 2 ] && grep -qxF "$said" "$w/err" || fail "the fault was not told into a file: $(cat "$w/err")"
# A file an argument names that is none of the verb's files (a --split
# value, here) hears a run that reads its command line whole.
(cd "$w/bound" && : >all && "$kiv" feedback cases --log log.jsonl --split all >/dev/null 2>>all) ||
  fail "feedback cases with standard error on its --split value's file failed"
grep -q '^kiv feedback cases: [0-9]* case(s) of ' "$w/bound/all" || fail "feedback cases said: $(cat "$w/bound/all")"
# Standard error may share standard output's file.
"$kiv" canonical "$w/bound/doc.json" >"$w/shared" 2>&1 || fail "standard error on standard output's file refused"
[ "$(cat "$w/shared")" = '{"b":1}' ] || fail "canonical wrote $(cat "$w/shared")"

# ---- the lexicon a plan request names is one of its files ----
cp "$w/empty.lexicon.json" "$w/bound/lexicon.json"
printf '{"catalogue":{"tools":[{"name":"list_notes"}]},"lexicon":"%s","rung":"L1","agent":"a","prompt":"list notes"}\n' \
  "$w/bound/lexicon.json" >"$w/bound/lexicon-req.json"
before=$(cksum <"$w/bound/lexicon.json")
"$kiv" plan "$w/bound/lexicon-req.json" 1<>"$w/bound/lexicon.json" 2>"$w/err"
[ $? -eq 2 ] || fail "plan wrote its reply over the request's lexicon: $(cat "$w/err")"
grep -qxF "kiv plan: standard output names the same file as the request's lexicon '$w/bound/lexicon.json'" "$w/err" ||
  fail "plan said: $(cat "$w/err")"
[ "$(cksum <"$w/bound/lexicon.json")" = "$before" ] || fail "plan changed the request's lexicon"
"$kiv" plan "$w/bound/lexicon-req.json" >"$w/reply.json" 2>"$w/err" || fail "plan with a lexicon: $(cat "$w/err")"
grep -q '^{"ok":true' "$w/reply.json" || fail "plan replied $(cat "$w/reply.json")"
echo ok
