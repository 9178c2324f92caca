#!/usr/bin/env bash
# One exit status per kind of failure, in every verb of `kiv`: 2 for an
# input that is not JSON, an input that cannot be read, an output that
# cannot be written, a bad option value, a single-valued option given twice
# and a missing required option; 1 for a well-formed input the library
# refuses. Each failure is named on standard error: a broken JSON input by
# its option, file, line and column; a command-line fault on the line
# before the usage. `kiv <verb> --help` and `-h` print the verb's usage on
# standard output with exit 0. Memory that runs out is exit 3, said in one
# line. Control bytes in a path reach standard error escaped, a NUL
# included.
# Usage: exit_statuses_test.sh <kiv> <test-data-dir> [<mono-lib>]
set -u
kiv=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") data=$(cd "$2" && pwd) mono=${3:-}
w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/verb_fixtures.sh"
printf '{"catalogue":{"tools":[{"name":"list_notes"}]},"rung":"L1","agent":"a","prompt":"list notes"}\n' >"$w/req.json"
# A member of the wrong kind; a repeated tool.
printf '{"cases":[{"id":1}]}\n' >"$w/wrong-kind.json"
printf '{"version":"1","tools":[{"name":"a","action":"list"},{"name":"a","action":"list"}]}\n' >"$w/twice.json"
"$kiv" grammar triage --pooled "$data/authoring/pooled.json" --catalogue "$w/acat.json" --rung L1 \
  --out "$w/triage.json" 2>/dev/null || fail "no triage file"

B=$w/broken.json M=$w/missing.json O=$w/no/such/folder/out.json
lex="--lexicon $w/empty.lexicon.json" fx=$data/lexicon/wordnet_fixture.lexicon.json
fl=$data/authoring/fleet g=$data/authoring/gate
# One working command line per verb, which each row changes in one place.
R="--cases $w/cases.json --catalogue $w/cat.json --rung L1 $lex"
D="--cases $w/dcases.json --catalogue $w/cat.json --rung L1"
# The rows that are not about the lexicon name the empty one, so that no
# row reads the shipped lexicon only to fail on something else.
DL="$D $lex"
Fc="--catalogue $fl/catalogue.json" Fe="--evaluation $fl/evaluation.json" Fw="--week $fl/week1.jsonl"
F="$Fc $Fe $Fw"
L="--log $w/log.jsonl --catalogue $w/acat.json --rung L1"
GL="$L $lex"
Q="--catalogue $data/quality/catalogue.json"
QR="--corpus $data/quality/corpus.json $Q"
S="$data/bench/corpus $data/bench/observations/run1.json"
BL="$data/bench/local"

# ---- one status per kind of failure ----
# One row a line: the exit status, the kind of failure, text standard error
# must hold, the arguments. Kinds: json (an input that is not JSON),
# read (an input that cannot be read), write (an output that cannot be
# written), value (a bad option value), twice (a single-valued option given
# twice), refused (a well-formed input the library refuses).
rows=0
while IFS='|' read -r expected kind said arguments; do
  [ -n "$expected" ] || continue
  # shellcheck disable=SC2086 # the row's words are the arguments
  timeout 60 "$kiv" $arguments >/dev/null 2>"$w/err" </dev/null
  status=$?
  [ "$status" -eq "$expected" ] || fail "$kind: kiv $arguments exited $status: $(cat "$w/err")"
  grep -qF -- "$said" "$w/err" || fail "$kind: kiv $arguments said: $(cat "$w/err")"
  [ ! -e "$w/no" ] || fail "$kind: kiv $arguments made a folder"
  rows=$((rows + 1))
done <<ROWS
2|json|<catalogue.json> '$B': not valid JSON at line 2, column 2|merge $B
2|read|$M|merge $w/cat.json $M
2|write|$O|merge $w/cat.json --out $O
2|twice|'--out' is given twice|merge $w/cat.json --out $w/a.json --out $w/b.json
1|refused|duplicate tool name|merge $w/twice.json
2|json|--tools-file-path '$B': not valid JSON at line 2, column 2|tools --assembly-path $M --tools-file-path $B
2|read|(input_output)|tools --assembly-path $M
2|twice|'--assembly-path' is given twice|tools --assembly-path $M --assembly-path $M
2|twice|'--out' is given twice|agents --out $w/a.json --out $w/b.json
2|twice|'--out' is given twice|surfaces --out $w/a.json --out $w/b.json
2|json|<observations> '$B': not valid JSON at line 2, column 2|bench score $S $B
2|json|--prices '$B': not valid JSON at line 2, column 2|bench score $S --prices $B
2|read|$w/none|bench score $w/none $data/bench/observations/run1.json
2|read|$M|bench score $S $M
2|write|$O|bench score $S --json $O
2|write|$O|bench score $S --markdown $O
2|value|--date '2026-13-01'|bench score $S --date 2026-13-01
2|twice|'--date' is given twice|bench score $S --date 2026-12-14 --date 2026-12-15
2|json|--catalogue '$B': not valid JSON at line 2, column 2|bench local $BL --lexicon $fx --catalogue $B
2|json|--vocabulary '$B': not valid JSON at line 2, column 2|bench local $BL --lexicon $fx --vocabulary $B
2|json|--lexicon '$B': not valid JSON at line 2, column 2|bench local $BL --lexicon $B
2|read|$M|bench local $BL --lexicon $fx --catalogue $M
2|write|$O|bench local $BL --lexicon $fx --out $O
2|value|--date '14-12-2026'|bench local $BL --lexicon $fx --date 14-12-2026
2|value|--rung 'L9'|bench local $BL --lexicon $fx --rung L9
2|twice|'--rung' is given twice|bench local $BL --lexicon $fx --rung L1 --rung L2
1|refused|the one supplied is empty|bench local $BL $lex
2|json|--catalogue '$B': not valid JSON at line 2, column 2|bench fleet $Fe $Fw --lexicon $fx --catalogue $B
2|json|--evaluation '$B': not valid JSON at line 2, column 2|bench fleet $Fc $Fw --lexicon $fx --evaluation $B
2|json|--lexicon '$B': not valid JSON at line 2, column 2|bench fleet $F --lexicon $B
2|json|--pooled '$B': not valid JSON at line 2, column 2|bench fleet $F --lexicon $fx --pooled $B
2|json|--held-out '$B': not valid JSON at line 2, column 2|bench fleet $F --lexicon $fx --held-out $B
2|json|--configurations '$B': not valid JSON at line 2, column 2|bench fleet $F --lexicon $fx --configurations $B
2|read|$M|bench fleet $F --lexicon $fx --held-out $M
2|write|$O|bench fleet $F --lexicon $fx --out $O
2|value|--date '2026-12-1'|bench fleet $F --lexicon $fx --date=2026-12-1
2|twice|'--held-out' is given twice|bench fleet $F --held-out $fl/held_out.json --held-out $fl/held_out.json
1|refused|/cases/0/id|bench fleet $Fc $Fw --lexicon $fx --evaluation $w/wrong-kind.json
2|json|--cases '$B': not valid JSON at line 2, column 2|dialogues --catalogue $w/cat.json --rung L1 --cases $B
2|json|--vocabulary '$B': not valid JSON at line 2, column 2|dialogues $DL --vocabulary $B
2|json|--lexicon '$B': not valid JSON at line 2, column 2|dialogues $D --lexicon $B
2|json|--baseline '$B': not valid JSON at line 2, column 2|dialogues $DL --baseline $B
2|read|$M|dialogues $DL --baseline $M
2|write|$O|dialogues $DL --report $O
2|value|--max-hops '-1'|dialogues $DL --max-hops -1
2|value|--max-hops '2x'|dialogues $DL --max-hops 2x
2|twice|'--rung' is given twice|dialogues $DL --rung L2
1|refused|/cases/0/id|dialogues --cases $w/wrong-kind.json --catalogue $w/cat.json
2|json|--catalogue '$B': not valid JSON at line 2, column 2|intents --catalogue $B
2|json|--probes '$B': not valid JSON at line 2, column 2|intents --catalogue $w/cat.json $lex --probes $B
2|json|--lexicon '$B': not valid JSON at line 2, column 2|intents --catalogue $w/cat.json --lexicon $B
2|read|--probes: '$M'|intents --catalogue $w/cat.json $lex --probes $M
2|write|$O|intents --catalogue $w/cat.json $lex --out $O
2|value|--threads '2x'|intents --catalogue $w/cat.json $lex --threads 2x
2|value|--threads '-1'|intents --catalogue $w/cat.json $lex --threads -1
2|value|--threads '+2'|intents --catalogue $w/cat.json $lex --threads=+2
2|value|--rung 'L9'|intents --catalogue $w/cat.json $lex --rung L9
2|twice|'--threads' is given twice|intents --catalogue $w/cat.json $lex --threads 1 --threads 2
1|refused|duplicate tool name|intents --catalogue $w/twice.json $lex
2|read|$M|lexicon --wordnet $M
2|write|$O|lexicon --wordnet $data/lexicon/wordnet_fixture.xml --out $O
2|twice|'--wordnet' is given twice|lexicon --wordnet $M --wordnet $M
2|json|--probes '$B': not valid JSON at line 2, column 2|route --catalogue $w/cat.json $lex --probes $B
2|json|--baseline '$B': not valid JSON at line 2, column 2|route --catalogue $w/cat.json $lex --baseline $B
2|json|--lexicon '$B': not valid JSON at line 2, column 2|route --catalogue $w/cat.json --lexicon $B
2|read|--probes: '$M'|route --catalogue $w/cat.json $lex --probes $M
2|write|$O|route --catalogue $w/cat.json $lex --report $O
2|twice|'--probes' is given twice|route --catalogue $w/cat.json $lex --probes $M --probes $M
1|refused|duplicate tool name|route --catalogue $w/twice.json $lex
2|json|--catalogue '$B': not valid JSON at line 2, column 2|quality corpus --catalogue $B
2|json|--vocabulary '$B': not valid JSON at line 2, column 2|quality corpus $Q --vocabulary $B
2|json|--lexicon '$B': not valid JSON at line 2, column 2|quality corpus $Q --lexicon $B
2|read|$M|quality corpus $Q --lexicon $M
2|write|$O|quality corpus $Q --out $O
2|value|--seed '4x'|quality corpus $Q --seed=4x
2|value|--phrasings 'x'|quality corpus $Q --phrasings x
2|twice|'--seed' is given twice|quality corpus $Q --seed 1 --seed 2
1|refused|duplicate tool name|quality corpus --catalogue $w/twice.json
2|json|--corpus '$B': not valid JSON at line 2, column 2|quality report $Q --corpus $B
2|json|--vocabulary '$B': not valid JSON at line 2, column 2|quality report $QR --vocabulary $B
2|read|$M|quality report $Q --corpus $M
2|write|$O|quality report $QR --out $O
2|value|--rung 'L6'|quality report $QR --rung L6
2|twice|'--selector' is given twice|quality report $QR --selector a --selector b
2|json|--cases '$B': not valid JSON at line 2, column 2|ratchet --catalogue $w/cat.json --rung L1 $lex --cases $B
2|json|--vocabulary '$B': not valid JSON at line 2, column 2|ratchet $R --vocabulary $B
2|json|--baseline '$B': not valid JSON at line 2, column 2|ratchet $R --baseline $B
2|json|--lexicon '$B': not valid JSON at line 2, column 2|ratchet --cases $w/cases.json --catalogue $w/cat.json --rung L1 --lexicon $B
2|read|$M|ratchet $R --baseline $M
2|write|$O|ratchet $R --report $O
2|value|--split 'some'|ratchet $R --split some
2|value|unknown rung 'L9'|ratchet --cases $w/cases.json --catalogue $w/cat.json --rung L9
2|twice|'--rung' is given twice|ratchet $R --rung L0
1|refused|/cases/0/id|ratchet --catalogue $w/cat.json --rung L1 $lex --cases $w/wrong-kind.json
2|json|--typed-vocabulary '$B': not valid JSON at line 2, column 2|typo $R --typed-vocabulary $B
2|json|--catalogue '$B': not valid JSON at line 2, column 2|typo --cases $w/cases.json --rung L1 $lex --catalogue $B
2|read|$M|typo $R --typed-vocabulary $M
2|write|$O|typo $R --write-baseline $O
2|value|--threads '2x'|typo $R --threads 2x
2|value|--threads '0'|typo $R --threads 0
2|twice|'--threads' is given twice|typo $R --threads 1 --threads 1
2|read|$M|feedback append --log $w/new.jsonl $M
2|write|$O|feedback append --log $O $w/log.jsonl
2|twice|'--log' is given twice|feedback append --log $w/new.jsonl --log $w/log.jsonl $w/log.jsonl
1|refused|line 1: /thumb|feedback append --log $w/new.jsonl $w/cases.json
2|read|$M|feedback cases --log $M
2|write|$O|feedback cases --log $w/log.jsonl --out $O
2|value|--split 'x'|feedback cases --log $w/log.jsonl --split x
2|twice|'--log' is given twice|feedback cases --log $w/log.jsonl --log $w/log.jsonl
1|refused|line 1: /thumb|feedback cases --log $w/cases.json
2|json|--catalogue '$B': not valid JSON at line 2, column 2|grammar report --log $w/log.jsonl --rung L1 --catalogue $B $lex
2|json|--vocabulary '$B': not valid JSON at line 2, column 2|grammar report $GL --vocabulary $B
2|json|--lexicon '$B': not valid JSON at line 2, column 2|grammar report $L --lexicon $B
2|read|$M|grammar report $GL --vocabulary $M
2|write|$O|grammar report $GL --out $O
2|value|--k '1'|grammar report $GL --k 1
2|value|--k '+5'|grammar report $GL --k +5
2|twice|'--k' is given twice|grammar report $GL --k 2 --k 3
2|json|--pooled '$B': not valid JSON at line 2, column 2|grammar triage --catalogue $w/acat.json --rung L1 --pooled $B $lex
2|read|$M|grammar triage --catalogue $w/acat.json --rung L1 --pooled $M $lex
2|value|--min-tenants 'two'|grammar triage --catalogue $w/acat.json --pooled $M --min-tenants two $lex
2|twice|'--agent' is given twice|grammar triage --catalogue $w/acat.json --pooled $M --agent a --agent b $lex
2|json|--triage '$B': not valid JSON at line 2, column 2|grammar shipped --release 2.1 --catalogue $w/acat.json --rung L1 --triage $B $lex
2|write|$O|grammar shipped --release 2.1 --catalogue $w/acat.json --rung L1 --triage $w/triage.json --out $O $lex
2|twice|'--release' is given twice|grammar shipped --release 2.1 --release 2.2 --catalogue $w/acat.json --triage $M $lex
2|twice|'--digest' is given twice|grammar alphabet --digest --digest
2|json|--vocabulary '$B': not valid JSON at line 2, column 2|vocabulary mine $L --vocabulary $B
2|json|--corpus '$B': not valid JSON at line 2, column 2|vocabulary mine $L --corpus $B
2|json|--lexicon '$B': not valid JSON at line 2, column 2|vocabulary mine $L --lexicon $B
2|read|$M|vocabulary mine $L --corpus $M
2|write|$O|vocabulary mine $L --out $O
2|value|--min-support '2.5'|vocabulary mine $L --min-support 2.5
2|twice|'--min-support' is given twice|vocabulary mine $L --min-support 2 --min-support 3
2|json|--ratchet-baseline '$B': not valid JSON at line 2, column 2|vocabulary gate $L --ratchet-baseline all=$B
2|json|--dialogues '$B': not valid JSON at line 2, column 2|vocabulary gate $L --dialogues $B --dialogue-baseline $g/dialogue_baseline.json
2|json|--dialogue-baseline '$B': not valid JSON at line 2, column 2|vocabulary gate $L --dialogues $g/dialogues.json --dialogue-baseline $B
2|json|--route-baseline '$B': not valid JSON at line 2, column 2|vocabulary gate $L --route-baseline $B --probes $g/probes.json
2|json|--probes '$B': not valid JSON at line 2, column 2|vocabulary gate $L --route-baseline $g/route_baseline.json --probes $B
2|read|--probes: '$M'|vocabulary gate $L --route-baseline $g/route_baseline.json --probes $M
2|write|$O|vocabulary gate $L --out $O
2|value|--previous-digest 'abc'|vocabulary gate $L --previous-digest abc
2|twice|'--previous-digest' is given twice|vocabulary gate $L --previous-digest abc --previous-digest abc
2|json|--client '$B': not valid JSON at line 2, column 2|vocabulary draft --catalogue $w/acat.json $lex --client $B
2|json|--lexicon '$B': not valid JSON at line 2, column 2|vocabulary draft --catalogue $w/acat.json --lexicon $B
2|json|--catalogue '$B': not valid JSON at line 2, column 2|vocabulary draft --catalogue $B $lex
2|read|$M|vocabulary draft --catalogue $w/acat.json $lex --client $M
2|write|$O|vocabulary draft --catalogue $w/acat.json $lex --out $O
2|twice|'--client' is given twice|vocabulary draft --catalogue $w/acat.json --client $M --client $M
2|json|FILE '$B': not valid JSON at line 2, column 2|canonical $B
2|read|$M|canonical $M
2|twice|'--digest' is given twice|canonical $w/cases.json --digest --digest
2|read|$M|plan $M
2|read|$M|call version $M
ROWS
[ "$rows" -gt 100 ] || fail "only $rows rows ran"
# A file that is no assembly is an input that cannot be read, as text that
# is not JSON is.
if [ -n "$mono" ]; then
  "$kiv" tools --assembly-path "$w/cases.json" --search-path "$mono" >/dev/null 2>"$w/err"
  [ $? -eq 2 ] || fail "a file that is no assembly: $(cat "$w/err")"
  grep -qF "'$w/cases.json': malformed assembly: " "$w/err" || fail "the assembly is not named: $(cat "$w/err")"
fi

# ---- --help and -h: the verb's usage on standard output, exit 0 ----
# A verb's own arguments before it do not matter; `plan --help` opens no
# file and `call --help` calls no operation.
cd "$w" || fail "no scratch folder"
printf '{}' >"$w/--help"
while read -r usage arguments; do
  [ -n "$usage" ] || continue
  for help in --help -h; do
    # shellcheck disable=SC2086 # the row's words are the arguments
    "$kiv" $arguments $help >"$w/out" 2>"$w/err"
    status=$?
    [ "$status" -eq 0 ] || fail "kiv $arguments $help exited $status: $(cat "$w/err")"
    [ ! -s "$w/err" ] || fail "kiv $arguments $help wrote to standard error: $(cat "$w/err")"
    grep -q "^usage: kiv $usage " "$w/out" || fail "kiv $arguments $help printed: $(cat "$w/out")"
  done
done <<ROWS
call call
plan plan
tools tools
tools tools --assembly-path $M
agents agents
surfaces surfaces
merge merge
merge merge $w/cat.json
bench bench
bench bench score
bench bench score $S --date 2026-12-14
bench bench local
bench bench fleet
dialogues dialogues
intents intents
lexicon lexicon
route route --catalogue $w/cat.json
quality quality
quality quality corpus
quality quality report
ratchet ratchet
ratchet ratchet --cases $w/cases.json
typo typo
feedback feedback
feedback feedback append
feedback feedback cases
grammar grammar
grammar grammar report
grammar grammar triage
grammar grammar shipped
grammar grammar alphabet
vocabulary vocabulary
vocabulary vocabulary mine
vocabulary vocabulary gate
vocabulary vocabulary draft
canonical canonical
ROWS
cd - >/dev/null || fail "no way back"

# ---- a missing or bad option is named on the line before the usage ----
while IFS='|' read -r named arguments; do
  [ -n "$named" ] || continue
  # shellcheck disable=SC2086 # the row's words are the arguments
  "$kiv" $arguments >/dev/null 2>"$w/err" </dev/null
  status=$?
  [ "$status" -eq 2 ] || fail "kiv $arguments exited $status"
  before=$(grep -B1 -m1 '^usage: ' "$w/err" | head -1)
  case $before in
    *"$named"*) ;;
    *) fail "kiv $arguments: the line before the usage is '$before'" ;;
  esac
done <<ROWS
<operation> is required|call
--assembly-path is required|tools
<corpus-dir> is required|bench score
<observations> is required|bench score $data/bench/corpus
<corpus-dir> is required|bench local
--evaluation is required|bench fleet --catalogue $fl/catalogue.json --week $fl/week1.jsonl
--cases is required|dialogues --catalogue $w/cat.json
--catalogue is required|intents
--wordnet is required|lexicon
--catalogue is required|route
--catalogue is required|quality corpus
--corpus is required|quality report $Q
--rung is required|ratchet --cases $w/cases.json --catalogue $w/cat.json
--cases is required|typo
--log is required|feedback append
--log is required|feedback cases
--catalogue is required|grammar report --log $w/log.jsonl
--pooled is required|grammar triage
--release is required|grammar shipped --triage $w/triage.json
--log is required|vocabulary mine
--catalogue is required|vocabulary gate --log $w/log.jsonl
--catalogue is required|vocabulary draft
unknown sub-verb 'scores'|bench scores
which one|feedback
unknown option '--bogus'|ratchet --bogus
'--out' is given twice|route --catalogue $w/cat.json --out a --out b
--threads '2x' is not a whole number|typo $R --threads 2x
--rung 'L9' is no rung L0 to L5|grammar report --log $w/log.jsonl --catalogue $w/acat.json --rung L9
takes one request file|plan a b
ROWS

# ---- control bytes of a path reach standard error escaped ----
# A path on the command line cannot hold a NUL, a path read from a file can:
# a corpus member naming "to\u0000ols\u001b[2J.json".
cp -r "$data/bench/corpus" "$w/corpus"
sed -i 's|"tools": "tools.json"|"tools": "to\\u0000ols\\u001b[2J.json"|' "$w/corpus/corpus.json"
cp -r "$data/bench/local" "$w/local"
sed -i 's|"tools": "tools.json"|"tools": "to\\u0000ols\\u001b[2J.json"|' "$w/local/corpus.json"
for arguments in "bench score $w/corpus $data/bench/observations/run1.json" "bench local $w/local --lexicon $fx"; do
  # shellcheck disable=SC2086 # the words are the arguments
  "$kiv" $arguments >/dev/null 2>"$w/err"
  [ $? -eq 2 ] || fail "kiv $arguments read a path with a NUL"
  grep -qF 'to\u0000ols\u001B[2J.json' "$w/err" || fail "kiv $arguments said: $(cat -v "$w/err")"
done
control=$(printf '%s/a\001b\nc.json' "$w")
# shellcheck disable=SC2086 # $lex is the option and its value
"$kiv" ratchet --cases "$control" --catalogue "$w/cat.json" --rung L1 $lex >/dev/null 2>"$w/err"
[ $? -eq 2 ] || fail "a missing case file was read"
grep -qF 'a\u0001b\nc.json' "$w/err" || fail "the control bytes were not escaped: $(cat -v "$w/err")"
[ "$(wc -l <"$w/err")" -eq 1 ] || fail "a path split its line: $(cat -v "$w/err")"
cp "$w/broken.json" "$control"
# shellcheck disable=SC2086 # $lex is the option and its value
"$kiv" ratchet --cases "$control" --catalogue "$w/cat.json" --rung L1 $lex >/dev/null 2>"$w/err"
[ $? -eq 2 ] || fail "a broken case file was read"
grep -qF -- "--cases '$w/a\\u0001b\\nc.json': not valid JSON at line 2, column 2" "$w/err" ||
  fail "the broken file's path was not escaped: $(cat -v "$w/err")"
# ==== values the command line gives: an empty one, a missing required
# option or argument, one outside the option's range, a 0-byte or blank
# lexicon: each a usage fault (2), named on standard error, nothing written
# to standard output ====
# Arguments that may be empty are given one per line, the expected message
# first; "@" stands for the empty argument.
: >"$w/zero.json"
printf ' \n\t\n' >"$w/blank.json"
usage_faults() {
  while IFS='|' read -r said arguments; do
    [ -n "$said" ] || continue
    # shellcheck disable=SC2206 # the row's words are the arguments
    words=($arguments)
    for i in "${!words[@]}"; do [ "${words[$i]}" != "@" ] || words[$i]=""; done
    timeout 60 "$kiv" "${words[@]}" >"$w/out" 2>"$w/err" </dev/null
    status=$?
    [ "$status" -eq 2 ] || fail "kiv $arguments exited $status: $(cat "$w/err")"
    grep -qF -- "$said" "$w/err" || fail "kiv $arguments said: $(cat "$w/err")"
    [ ! -s "$w/out" ] || fail "kiv $arguments wrote to standard output: $(head -c 300 "$w/out")"
  done
}
usage_faults <<ROWS
<corpus-dir> is given an empty value|bench score @ $data/bench/observations/run1.json
<corpus-dir> is given an empty value|bench local @
<catalogue.json> is required|merge
<catalogue.json> is required|merge --out $w/merged.json
--publish-directory is required|agents
--engine-assembly is required|agents --publish-directory $w --factory-type F --constants-type C
--publish-directory is required|surfaces --assembly-name A
--style-whitelist-member is required|surfaces --publish-directory $w --assembly-name A --relay-allowlist-type T --relay-allowlist-member M --style-whitelist-type S
--ambiguous-share 'nan' is not a share from 0 to 1|quality corpus $Q --ambiguous-share nan
--ambiguous-share '2' is not a share from 0 to 1|quality corpus $Q --ambiguous-share 2
--ambiguous-share '-0.25' is not a share from 0 to 1|quality corpus $Q --ambiguous-share -0.25
--ambiguous-share 'inf' is not a share from 0 to 1|quality corpus $Q --ambiguous-share=inf
--phrasings '0' is not a whole number from 1 to 2147483647|quality corpus $Q --phrasings 0
--phrasings '-5' is not a whole number from 1 to 2147483647|quality corpus $Q --phrasings -5
--min-support '0' is not a whole number from 1 to 2147483647|vocabulary mine $L --min-support 0
--min-support '-7' is not a whole number from 1 to 2147483647|vocabulary mine $L --min-support -7
--min-support '0' is not a whole number from 1 to 2147483647|vocabulary gate $L --min-support 0
--min-tenants '-3' is not a whole number from 1 to 2147483647|grammar triage --catalogue $w/acat.json --pooled $data/authoring/pooled.json --min-tenants -3 $lex
--min-tenants '0' is not a whole number from 1 to 2147483647|grammar triage --catalogue $w/acat.json --pooled $data/authoring/pooled.json --min-tenants 0 $lex
--consent-predicate 'sometimes' is neither destructive nor destructive_or_not_read_only|tools --assembly-path $M --consent-predicate sometimes
unknown option '--bogus'|call --bogus
unknown option '--bogus'|call version --bogus
unknown option '--bogus'|plan $w/req.json --bogus
unknown option '--bogus'|plan --bogus
ROWS
# The ends of each range are taken.
for arguments in "--ambiguous-share 0 --phrasings 1" "--ambiguous-share 1 --phrasings 3"; do
  # shellcheck disable=SC2086 # the words are the arguments
  "$kiv" quality corpus $Q $arguments >/dev/null 2>"$w/err" || fail "quality corpus $arguments: $(cat "$w/err")"
done
for predicate in destructive destructive_or_not_read_only; do
  "$kiv" tools --assembly-path "$M" --consent-predicate $predicate >/dev/null 2>"$w/err"
  ! grep -q -- "--consent-predicate" "$w/err" || fail "--consent-predicate $predicate: $(cat "$w/err")"
done

# A 0-byte or blank lexicon is text that is not JSON, in every verb that
# takes --lexicon.
for lexicon in "$w/zero.json" "$w/blank.json"; do
  while read -r arguments; do
    [ -z "$arguments" ] || echo "--lexicon '$lexicon': not valid JSON at line |$arguments --lexicon $lexicon"
  done <<ROWS
bench local $BL
bench fleet $F
dialogues $D
intents --catalogue $w/cat.json
route --catalogue $w/cat.json
quality corpus $Q
quality report $QR
ratchet --cases $w/cases.json --catalogue $w/cat.json --rung L1
typo --cases $w/cases.json --catalogue $w/cat.json --rung L1
grammar report $L
grammar triage --catalogue $w/acat.json --rung L1 --pooled $data/authoring/pooled.json
grammar shipped --release 2.1 --catalogue $w/acat.json --rung L1 --triage $w/triage.json
vocabulary mine $L
vocabulary gate $L
vocabulary draft --catalogue $w/acat.json
ROWS
done | usage_faults || exit 1

# `call` and `plan` take --help and -h anywhere on their line: the usage on
# standard output, exit 0, no request read and no operation called.
for help in --help -h; do
  for arguments in "call version $help" "call version $w/req.json $help" "call $help version" \
                   "plan $w/req.json $help" "plan $help $w/req.json" "plan - $help"; do
    # shellcheck disable=SC2086 # the words are the arguments
    "$kiv" $arguments >"$w/out" 2>"$w/err" </dev/null
    status=$?
    [ "$status" -eq 0 ] || fail "kiv $arguments exited $status: $(cat "$w/err")"
    [ ! -s "$w/err" ] || fail "kiv $arguments wrote to standard error: $(cat "$w/err")"
    [ "$(head -c 10 "$w/out")" = "usage: kiv" ] && ! grep -q '"ok"' "$w/out" || fail "kiv $arguments printed: $(cat "$w/out")"
  done
done

# ---- memory that runs out: one line and exit 3, nothing written ----
# A corpus of 300000 wordings a pair needs far more than 100 MB of address
# space. A build whose program cannot even start under that limit (a
# sanitizer reserves terabytes for itself) has nothing to show here.
limited() { (ulimit -v 100000 && "$@"); }
if limited "$kiv" help >/dev/null 2>&1; then
  mkdir "$w/limited"
  printf '{}\n' >"$w/limited/kept.json"
  while IFS='|' read -r said arguments; do
    [ -n "$said" ] || continue
    # shellcheck disable=SC2086 # the row's words are the arguments
    limited timeout 60 "$kiv" $arguments >"$w/out" 2>"$w/err" </dev/null
    status=$?
    [ "$status" -eq 3 ] || fail "kiv $arguments under 100 MB exited $status: $(cat "$w/err")"
    [ "$(cat "$w/err")" = "$said" ] || fail "kiv $arguments under 100 MB said: $(cat "$w/err")"
    [ ! -s "$w/out" ] || fail "kiv $arguments under 100 MB wrote to standard output"
    [ "$(ls -A "$w/limited")" = kept.json ] && [ "$(cat "$w/limited/kept.json")" = '{}' ] ||
      fail "kiv $arguments under 100 MB left $(ls -A "$w/limited")"
  done <<ROWS
kiv quality: memory ran out|quality corpus $Q --phrasings 300000 --out $w/limited/new.json
kiv quality: memory ran out|quality corpus $Q --phrasings 300000 --out $w/limited/kept.json
kiv quality: memory ran out|quality corpus $Q --phrasings 300000
ROWS
fi

# A fault of a document's root value is named so, never as an empty place.
printf '[]\n' >"$w/array.json"
while IFS='|' read -r expected said arguments; do
  [ -n "$expected" ] || continue
  # shellcheck disable=SC2086 # the row's words are the arguments
  timeout 60 "$kiv" $arguments >/dev/null 2>"$w/err" </dev/null
  status=$?
  [ "$status" -eq "$expected" ] || fail "kiv $arguments exited $status: $(cat "$w/err")"
  grep -qF -- "$said" "$w/err" || fail "kiv $arguments said: $(cat "$w/err")"
  ! grep -q ': : \|^kiv [a-z ]*: : ' "$w/err" || fail "kiv $arguments named an empty place: $(cat "$w/err")"
done <<ROWS
1|kiv ratchet: the document's root: expected an object, in --cases '$w/array.json'|ratchet --cases $w/array.json --catalogue $w/cat.json --rung L1 $lex
1|kiv dialogues: the document's root: expected an object, in --cases '$w/array.json'|dialogues --cases $w/array.json --catalogue $w/cat.json --rung L1
1|kiv grammar report: the document's root: the root is not an object|grammar report $GL --vocabulary $w/array.json
1|the document's root: expected an object|ratchet $R --baseline $w/array.json
1|the document's root|typo $R --typed-vocabulary $w/array.json
1|the document's root|intents --catalogue $w/cat.json $lex --probes $w/array.json
ROWS
echo ok
