#!/usr/bin/env bash
# No output of any verb of `kiv` can replace a file that verb reads: every
# output option of every verb, pointed at every file the verb reads (those
# its options name, the members of a benchmark corpus, the lexicon beside
# the toolkit read without --lexicon, the assemblies `kiv tools` resolves),
# is refused with exit status 2, both named, the file left as it was.
# Then "-": refused as a file option's value (no file named "-" is read or
# written), taken where a verb reads standard input, and refused where
# standard input or output is itself one of the verb's files. Then new
# outputs told apart by their folder: inside a folder deeper than PATH_MAX
# reached through "self -> ." links, and through a bind mount.
# Usage: outputs_inputs_test.sh <kiv> <test-data-dir> [<extract-fixtures> <mono-lib>]
set -u
built=$1 data=$2 fixtures=${3:-} mono=${4:-}
w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A copy of kiv laid out as in the build tree, so that the lexicon it reads
# without --lexicon is this test's own file and never the build's.
mkdir -p "$w/kit/cli" "$w/kit/plan/lexicon"
cp "$built" "$w/kit/cli/kiv"
kiv=$w/kit/cli/kiv
shipped=$w/kit/plan/lexicon/lexicon.json
cp "$data/lexicon/wordnet_fixture.lexicon.json" "$shipped"

# The checks come before anything is read, so most inputs are stand-ins:
# a line each, to see that they are left as they were.
for name in cat.json acat.json cases.json dcases.json lex.json vocab.json base.json dbase.json rbase.json \
  probes.json log.jsonl records.jsonl pooled.json triage.json qcorpus.json client.json typed.json \
  eval.json week1.jsonl week2.jsonl held.json conf.json wordnet.xml run1.json prices.json tf.json \
  engine.dll req.json; do
  echo "the original $name" >"$w/$name"
done
cp -r "$data/bench/corpus" "$w/corpus"
cp -r "$data/bench/local" "$w/local"
corpus_files=$(find "$w/corpus" -type f | sort | tr '\n' ' ')
# `bench local` reads no prices.
local_files=$(find "$w/local" -type f ! -name prices.json | sort | tr '\n' ' ')
# The copy of kiv reads its own lexicon when none is named.
cp "$data/dialogues/catalogue.json" "$w/real.json"
"$kiv" intents --catalogue "$w/real.json" --rung L1 >/dev/null 2>"$w/err"
grep -qF "$shipped" "$w/err" || fail "the copy of kiv does not read its own lexicon: $(cat "$w/err")"

# Runs kiv with the given arguments; sets status, the message in $w/err.
run() {
  timeout 60 "$kiv" "$@" >/dev/null 2>"$w/err"
  status=$?
}

# ---- every output of every verb, named as every file the verb reads ----
# One row a line: the arguments (without outputs), the output options, the
# files read. Each output is given alone, after the arguments.
check_row() {
  local arguments=$1 outputs=$2 inputs=$3 out file before
  for out in $outputs; do
    for file in $inputs; do
      before=$(cksum <"$file")
      # shellcheck disable=SC2086 # the row's words are the arguments
      run $arguments "$out" "$file"
      [ "$status" -eq 2 ] || fail "kiv $arguments $out $file exited $status: $(cat "$w/err")"
      grep -qF -- "$out '$file' names the same file as " "$w/err" ||
        fail "kiv $arguments $out $file said: $(cat "$w/err")"
      [ "$(cksum <"$file")" = "$before" ] || fail "kiv $arguments $out $file changed the file"
    done
  done
}
rows=0
while IFS='|' read -r arguments outputs inputs; do
  [ -n "$arguments" ] || continue
  check_row "$arguments" "$outputs" "$inputs"
  rows=$((rows + 1))
done <<ROWS
intents --catalogue $w/cat.json --probes $w/probes.json --lexicon $w/lex.json|--out|$w/cat.json $w/probes.json $w/lex.json
intents --catalogue $w/cat.json --rung L5|--out|$shipped
lexicon --wordnet $w/wordnet.xml|--out --notice|$w/wordnet.xml
route --catalogue $w/cat.json --probes $w/probes.json --lexicon $w/lex.json --baseline $w/base.json|--out --report --write-baseline|$w/cat.json $w/probes.json $w/lex.json $w/base.json
route --catalogue $w/cat.json|--out --report --write-baseline|$shipped
quality corpus --catalogue $w/cat.json --lexicon $w/lex.json --vocabulary $w/vocab.json|--out|$w/cat.json $w/lex.json $w/vocab.json
quality corpus --catalogue $w/cat.json --rung L5|--out|$shipped
quality report --corpus $w/qcorpus.json --catalogue $w/cat.json --lexicon $w/lex.json --vocabulary $w/vocab.json|--out|$w/qcorpus.json $w/cat.json $w/lex.json $w/vocab.json
quality report --corpus $w/qcorpus.json --catalogue $w/cat.json|--out|$shipped
ratchet --cases $w/cases.json --catalogue $w/cat.json --rung L1 --lexicon $w/lex.json --vocabulary $w/vocab.json --baseline $w/base.json|--report --write-baseline|$w/cases.json $w/cat.json $w/lex.json $w/vocab.json $w/base.json
typo --cases $w/cases.json --catalogue $w/cat.json --rung L1 --lexicon $w/lex.json --vocabulary $w/vocab.json --typed-vocabulary $w/typed.json --baseline $w/base.json|--report --write-baseline|$w/cases.json $w/cat.json $w/lex.json $w/vocab.json $w/typed.json $w/base.json
typo --cases $w/cases.json --catalogue $w/cat.json --rung L1|--report --write-baseline|$shipped
dialogues --cases $w/dcases.json --catalogue $w/cat.json --lexicon $w/lex.json --vocabulary $w/vocab.json --baseline $w/base.json|--report --write-baseline|$w/dcases.json $w/cat.json $w/lex.json $w/vocab.json $w/base.json
dialogues --cases $w/dcases.json --catalogue $w/cat.json|--report --write-baseline|$shipped
feedback append $w/records.jsonl|--log|$w/records.jsonl
feedback cases --log $w/log.jsonl|--out|$w/log.jsonl
grammar report --log $w/log.jsonl --catalogue $w/cat.json --vocabulary $w/vocab.json --lexicon $w/lex.json|--out|$w/log.jsonl $w/cat.json $w/vocab.json $w/lex.json
grammar report --log $w/log.jsonl --catalogue $w/cat.json|--out|$shipped
grammar triage --pooled $w/pooled.json --catalogue $w/cat.json --vocabulary $w/vocab.json --lexicon $w/lex.json|--out|$w/pooled.json $w/cat.json $w/vocab.json $w/lex.json
grammar triage --pooled $w/pooled.json --catalogue $w/cat.json|--out|$shipped
grammar shipped --triage $w/triage.json --release r1 --catalogue $w/cat.json --vocabulary $w/vocab.json --lexicon $w/lex.json|--out|$w/triage.json $w/cat.json $w/vocab.json $w/lex.json
grammar shipped --triage $w/triage.json --release r1 --catalogue $w/cat.json|--out|$shipped
vocabulary mine --catalogue $w/cat.json --log $w/log.jsonl --vocabulary $w/vocab.json --corpus $w/cases.json --lexicon $w/lex.json|--out|$w/cat.json $w/log.jsonl $w/vocab.json $w/cases.json $w/lex.json
vocabulary gate --catalogue $w/cat.json --log $w/log.jsonl --vocabulary $w/vocab.json --corpus $w/cases.json --lexicon $w/lex.json --ratchet-baseline a=$w/base.json --dialogues $w/dcases.json --dialogue-baseline $w/dbase.json --route-baseline $w/rbase.json --probes $w/probes.json|--out|$w/cat.json $w/log.jsonl $w/vocab.json $w/cases.json $w/lex.json $w/base.json $w/dcases.json $w/dbase.json $w/rbase.json $w/probes.json
vocabulary draft --catalogue $w/cat.json --client $w/client.json --lexicon $w/lex.json|--out|$w/cat.json $w/client.json $w/lex.json
vocabulary draft --catalogue $w/cat.json|--out|$shipped
merge $w/cat.json $w/acat.json|--out|$w/cat.json $w/acat.json
canonical $w/req.json|--out|$w/req.json
bench score $w/corpus $w/run1.json --prices $w/prices.json|--json --markdown|$corpus_files $w/run1.json $w/prices.json
bench local $w/local --catalogue $w/cat.json --lexicon $w/lex.json --vocabulary $w/vocab.json|--out|$local_files $w/cat.json $w/lex.json $w/vocab.json
bench local $w/local|--out|$shipped
bench fleet --catalogue $w/cat.json --week $w/week1.jsonl --week $w/week2.jsonl --evaluation $w/eval.json --lexicon $w/lex.json --pooled $w/pooled.json --held-out $w/held.json --configurations $w/conf.json|--out|$w/cat.json $w/week1.jsonl $w/week2.jsonl $w/eval.json $w/lex.json $w/pooled.json $w/held.json $w/conf.json
bench fleet --catalogue $w/cat.json --week $w/week1.jsonl --evaluation $w/eval.json|--out|$shipped
agents --publish-directory $w --factory-type F --constants-type C --engine-assembly $w/engine.dll|--out|$w/engine.dll
tools --assembly-path $w/cat.json --tools-file-path $w/tf.json|--out|$w/cat.json $w/tf.json
ROWS
[ "$rows" -eq 35 ] || fail "$rows rows read"

# The applied vocabulary is an output too; a corpus member named through a
# link to the corpus folder is still a member.
ln -s "$w/corpus" "$w/corpus-link"
while IFS='|' read -r out file arguments; do
  [ -n "$out" ] || continue
  before=$(cksum <"$file")
  # shellcheck disable=SC2086
  run $arguments
  [ "$status" -eq 2 ] || fail "kiv $arguments exited $status: $(cat "$w/err")"
  grep -qF -- "$out '$file' names the same file as " "$w/err" || fail "kiv $arguments said: $(cat "$w/err")"
  [ "$(cksum <"$file")" = "$before" ] || fail "kiv $arguments changed $file"
done <<ROWS
--vocabulary|$w/log.jsonl|vocabulary gate --catalogue $w/cat.json --log $w/log.jsonl --vocabulary $w/log.jsonl --apply --out $w/ledger.json
--json|$w/corpus-link/tools.json|bench score $w/corpus $w/run1.json --json $w/corpus-link/tools.json
--out|$w/corpus-link/catalogues/main.json|bench local $w/corpus-link --out $w/corpus-link/catalogues/main.json
ROWS

# The assemblies `kiv tools` resolves, from a search path and from the
# assembly's own folder, are known only once read: they are checked before
# the catalogue is written.
if [ -n "$fixtures" ] && [ -n "$mono" ]; then
  mkdir "$w/asm" "$w/mono" "$w/own"
  cp "$fixtures/clash/Clash.dll" "$w/asm/"
  cp "$fixtures/clash/Clash.dll" "$mono/mscorlib.dll" "$w/own/"
  cp "$mono/mscorlib.dll" "$w/mono/"
  check_row "tools --assembly-path $w/asm/Clash.dll --search-path $w/mono" --out "$w/mono/mscorlib.dll"
  grep -qF "the referenced assembly '$w/mono/mscorlib.dll'" "$w/err" || fail "tools said: $(cat "$w/err")"
  check_row "tools --assembly-path $w/own/Clash.dll" --out "$w/own/mscorlib.dll"
  grep -qF "the referenced assembly '$w/own/mscorlib.dll'" "$w/err" || fail "tools said: $(cat "$w/err")"
  # Any other file is written as before.
  run tools --assembly-path "$w/own/Clash.dll" --out "$w/own/tools.json"
  [ "$status" -eq 1 ] && [ -s "$w/own/tools.json" ] || fail "tools did not write: $(cat "$w/err")"
fi

# ---- "-" as a file option's value is refused ----
# Run in a folder that holds a file named "-", which stays as it was; no
# verb reads or writes it, nor makes one.
mkdir "$w/dash"
echo "a file named -" >"$w/dash/-"
while IFS='|' read -r option arguments; do
  [ -n "$option" ] || continue
  # shellcheck disable=SC2086
  (cd "$w/dash" && timeout 60 "$kiv" $arguments </dev/null >"$w/out" 2>"$w/err")
  status=$?
  [ "$status" -eq 2 ] || fail "kiv $arguments exited $status: $(cat "$w/err")"
  grep -qF -- "$option '-': standard input and output are not taken here" "$w/err" ||
    fail "kiv $arguments said: $(cat "$w/err")"
  [ "$(cat "$w/dash/-")" = "a file named -" ] || fail "kiv $arguments wrote the file named -"
  [ "$(ls -A "$w/dash")" = "-" ] || fail "kiv $arguments left $(ls -A "$w/dash")"
  [ ! -s "$w/out" ] || fail "kiv $arguments wrote to standard output"
done <<ROWS
--catalogue|intents --catalogue - --out -
--out|intents --catalogue $w/cat.json --out -
--report|ratchet --cases $w/cases.json --catalogue $w/cat.json --rung L1 --report - --write-baseline -
--write-baseline|ratchet --cases $w/cases.json --catalogue $w/cat.json --rung L1 --write-baseline -
--typed-vocabulary|typo --cases $w/cases.json --catalogue $w/cat.json --rung L1 --typed-vocabulary -
--lexicon|dialogues --cases $w/dcases.json --catalogue $w/cat.json --lexicon -
--probes|route --catalogue $w/cat.json --probes -
--wordnet|lexicon --wordnet -
--notice|lexicon --wordnet $w/wordnet.xml --notice -
--catalogue|quality corpus --catalogue -
--out|quality report --corpus $w/qcorpus.json --catalogue $w/cat.json --out -
--log|feedback cases --log -
--log|feedback append --log - $w/records.jsonl
--log|grammar report --log - --catalogue $w/cat.json
--triage|grammar shipped --triage - --release r1 --catalogue $w/cat.json
--ratchet-baseline|vocabulary gate --catalogue $w/cat.json --log $w/log.jsonl --ratchet-baseline a=-
--corpus|vocabulary mine --catalogue $w/cat.json --log $w/log.jsonl --corpus -
--client|vocabulary draft --catalogue $w/cat.json --client -
<catalogue.json>|merge $w/cat.json -
--out|canonical $w/req.json --out -
--out|grammar alphabet --out -
<corpus-dir>|bench score - $w/run1.json
<observations>|bench score $w/corpus -
--markdown|bench score $w/corpus $w/run1.json --markdown -
<corpus-dir>|bench local -
--week|bench fleet --catalogue $w/cat.json --week - --evaluation $w/eval.json
--assembly-path|tools --assembly-path -
--search-path|tools --assembly-path $w/cat.json --search-path -
--publish-directory|agents --publish-directory - --factory-type F --constants-type C --engine-assembly E
ROWS

# ---- "-" taken where a verb reads standard input ----
head -1 "$data/authoring/log.jsonl" >"$w/one.jsonl"
"$kiv" feedback append --log "$w/appended.jsonl" - <"$w/one.jsonl" 2>/dev/null || fail "feedback append -"
[ "$(wc -l <"$w/appended.jsonl")" -eq 1 ] && grep -qF '"turn":"show invoice 42"' "$w/appended.jsonl" ||
  fail "feedback append - appended $(cat "$w/appended.jsonl")"
echo '{"b":1,"a":2}' >"$w/doc.json"
[ "$("$kiv" canonical - <"$w/doc.json")" = '{"a":2,"b":1}' ] || fail "canonical -"
# Standard output that is a file of its own is no conflict.
"$kiv" canonical "$w/doc.json" >"$w/canonical.json" || fail "canonical to a file"
[ "$(cat "$w/canonical.json")" = '{"a":2,"b":1}' ] || fail "canonical wrote $(cat "$w/canonical.json")"

# ---- standard input or output that is one of the verb's files ----
# Bound with <, >> or 1<> (which opens without emptying): refused before
# anything is read or written, the file left as it was.
cp "$w/one.jsonl" "$w/bound.jsonl"
cp "$w/doc.json" "$w/bound.json"
echo '{}' >"$w/request.json"
while IFS='|' read -r file named command; do
  [ -n "$file" ] || continue
  before=$(cksum <"$file")
  (eval "timeout 60 \"\$kiv\" $command" 2>"$w/err")
  status=$?
  [ "$status" -eq 2 ] || fail "kiv $command exited $status: $(cat "$w/err")"
  grep -qF -- "$named" "$w/err" || fail "kiv $command said: $(cat "$w/err")"
  [ "$(cksum <"$file")" = "$before" ] || fail "kiv $command changed $file"
done <<ROWS
$w/bound.jsonl|--log '$w/bound.jsonl' names the same file as RECORDS '-' (standard input)|feedback append --log $w/bound.jsonl - <$w/bound.jsonl
$w/bound.jsonl|--log '$w/bound.jsonl' names the same file as RECORDS '-' (standard input)|feedback append --log $w/bound.jsonl <$w/bound.jsonl
$w/cat.json|standard output names the same file as --catalogue '$w/cat.json'|intents --catalogue $w/cat.json 1<>$w/cat.json
$w/cat.json|standard output names the same file as --catalogue '$w/cat.json'|intents --catalogue $w/cat.json >>$w/cat.json
$shipped|standard output names the same file as the default --lexicon '$shipped'|intents --catalogue $w/cat.json 1<>$shipped
$w/cases.json|standard output names the same file as --cases '$w/cases.json'|ratchet --cases $w/cases.json --catalogue $w/cat.json --rung L1 --report $w/r.json 1<>$w/cases.json
$w/base.json|standard output names the same file as --report '$w/base.json'|route --catalogue $w/cat.json --report $w/base.json 1<>$w/base.json
$w/corpus/tools.json|standard output names the same file as <corpus-dir>/tools.json|bench score $w/corpus $w/run1.json 1<>$w/corpus/tools.json
$w/acat.json|standard output names the same file as <catalogue.json> '$w/acat.json'|merge $w/cat.json $w/acat.json 1<>$w/acat.json
$w/log.jsonl|standard output names the same file as --log '$w/log.jsonl'|grammar report --log $w/log.jsonl --catalogue $w/cat.json 1<>$w/log.jsonl
$w/bound.json|standard output names the same file as FILE '$w/bound.json'|canonical $w/bound.json 1<>$w/bound.json
$w/bound.json|standard output names the same file as FILE '-' (standard input)|canonical <$w/bound.json 1<>$w/bound.json
$w/bound.json|--out '$w/bound.json' names the same file as FILE '-' (standard input)|canonical --out $w/bound.json <$w/bound.json
$w/request.json|standard output names the same file as request-file '$w/request.json'|plan $w/request.json 1<>$w/request.json
$w/request.json|standard output names the same file as request-file '-' (standard input)|plan - <$w/request.json 1<>$w/request.json
$w/request.json|standard output names the same file as request-file '$w/request.json'|call argument_digest $w/request.json 1<>$w/request.json
ROWS

# ---- new outputs told apart by their folder ----
# Two outputs that do not exist yet, through two paths to one folder, are
# one file: refused, nothing written. The folder lies deeper than PATH_MAX,
# so no path to it fits in one system call.
cp "$w/real.json" "$w/real-copy.json"
(
  cd "$w" || exit 1
  name=$(printf 'd%.0s' $(seq 200))
  for _ in $(seq 24); do mkdir "$name" && cd "$name" || exit 1; done
  ln -s . self
  cp "$w/real.json" catalogue.json
  while IFS='|' read -r out other arguments; do
    [ -n "$out" ] || continue
    # shellcheck disable=SC2086
    timeout 60 "$kiv" $arguments >/dev/null 2>"$w/err"
    status=$?
    [ "$status" -eq 2 ] || fail "deep: kiv $arguments exited $status: $(cat "$w/err")"
    grep -qF -- "$out names the same file as $other" "$w/err" || fail "deep: kiv $arguments said: $(cat "$w/err")"
    [ -z "$(ls -A | grep -v -e '^self$' -e '^catalogue.json$')" ] || fail "deep: kiv $arguments wrote $(ls -A)"
  done <<DEEP
--write-baseline 'self/r.json'|--report 'r.json'|route --catalogue catalogue.json --report r.json --write-baseline self/r.json
--write-baseline 'self/self/r.json'|--report 'self/r.json'|route --catalogue catalogue.json --report self/r.json --write-baseline self/self/r.json
--markdown 'self/report.md'|--json 'report.md'|bench score $w/corpus $w/run1.json --json report.md --markdown self/report.md
--out 'self/catalogue.json'|--catalogue 'catalogue.json'|intents --catalogue catalogue.json --out self/catalogue.json
--out 'self/new.json'|--lexicon 'new.json'|intents --catalogue catalogue.json --lexicon new.json --out self/new.json
DEEP
  # Two names in that folder are two files, both written.
  "$kiv" route --catalogue catalogue.json --out self/Router.cs --report self/report.json 2>"$w/err" ||
    fail "deep: route did not write: $(cat "$w/err")"
  [ -s Router.cs ] && [ -s report.json ] || fail "deep: route wrote $(ls -A)"
) || exit 1

# Through a bind mount, in a mount namespace of the test's own, where the
# system allows one.
mkdir "$w/mounted" "$w/bound"
if unshare -m true 2>/dev/null; then
  unshare -m sh -c '
    mount --bind "$1/mounted" "$1/bound" || exit 3
    "$2" route --catalogue "$1/real.json" --report "$1/mounted/r.json" --write-baseline "$1/bound/r.json" \
      >/dev/null 2>"$1/err"
    echo $? >"$1/status"
    umount "$1/bound"' sh "$w" "$kiv"
  case $? in
    3) echo "skipped: bind mount (mount --bind is not allowed here)" ;;
    0)
      [ "$(cat "$w/status")" -eq 2 ] || fail "bind mount: route exited $(cat "$w/status"): $(cat "$w/err")"
      grep -qF -- "--write-baseline '$w/bound/r.json' names the same file as --report '$w/mounted/r.json'" "$w/err" ||
        fail "bind mount: route said: $(cat "$w/err")"
      [ -z "$(ls -A "$w/mounted")" ] || fail "bind mount: route wrote $(ls -A "$w/mounted")"
      ;;
    *) fail "bind mount: the namespace failed" ;;
  esac
else
  echo "skipped: bind mount (no mount namespace here)"
fi
echo ok
