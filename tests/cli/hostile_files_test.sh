#!/usr/bin/env bash
# Every file a verb of `kiv` reads or writes, named as something that is no
# regular file: an endless device, a directory, a FIFO. Each is refused
# with the path and the reason, exit status 2 for an input and an output
# alike, never a hang or an abort; nothing is written, the earlier files stay as they were, and no
# temporary file is left.
# Usage: hostile_files_test.sh <kiv> <test-data-dir> [<mono-lib>]
set -u
kiv=$1 data=$2 mono=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir "$work/dir"
mkfifo "$work/fifo"
cat >"$work/catalogue.json" <<'JSON'
{"version":"1","tools":[
 {"name":"list_orders","action":"list","object":"orders","object_segments":["orders"],"required_params":[]}]}
JSON
cat="$work/catalogue.json" corpus="$data/bench/corpus"
runs="$data/bench/observations/run1.json $data/bench/observations/run2.json"

# The earlier outputs that a refused run must leave as they were.
earlier() { for name in Router.cs report.json report.md notice baseline.json; do echo earlier >"$work/$name"; done; }
check_earlier() {
  for name in Router.cs report.json report.md notice baseline.json; do
    [ "$(cat "$work/$name")" = earlier ] || fail "$1: $name was replaced"
  done
  leftovers=$(find "$work" -name '.*.tmp')
  [ -z "$leftovers" ] || fail "$1: temporary files left: $leftovers"
}

# One row a line: the exit status, then the arguments with @ for the path.
run_rows() {
  while read -r expected arguments; do
    [ -n "$expected" ] || continue
    for bad in /dev/zero "$work/dir" "$work/fifo"; do
      earlier
      row="${arguments//@/$bad}"
      # shellcheck disable=SC2086 # the row's words are the arguments
      timeout 30 "$kiv" $row >"$work/stdout" 2>"$work/stderr"
      status=$?
      [ "$status" -eq "$expected" ] || fail "kiv $row exited $status: $(cat "$work/stderr")"
      grep -qF "'$bad' is not a regular file" "$work/stderr" || fail "kiv $row said: $(cat "$work/stderr")"
      check_earlier "kiv $row"
    done
  done
}

run_rows <<ROWS
2 call check_schema @
2 plan @
2 merge @
2 merge $cat @
2 bench score $corpus @
2 bench score $corpus $runs --prices @
2 intents --catalogue @
2 intents --catalogue $cat --probes @
2 intents --catalogue $cat --lexicon @
2 lexicon --wordnet @
2 route --catalogue @
2 route --catalogue $cat --probes @
2 route --catalogue $cat --lexicon @
2 route --catalogue $cat --baseline @ --out $work/Router.cs --report $work/report.json
2 merge $cat --out @
2 bench score $corpus $runs --json @ --markdown $work/report.md
2 bench score $corpus $runs --json $work/report.json --markdown @
2 intents --catalogue $cat --out @
2 lexicon --wordnet $data/lexicon/wordnet_fixture.xml --out @ --notice $work/notice
2 lexicon --wordnet $data/lexicon/wordnet_fixture.xml --out $work/report.json --notice @
2 route --catalogue $cat --out @ --report $work/report.json
2 route --catalogue $cat --out $work/Router.cs --report @ --write-baseline $work/baseline.json
2 route --catalogue $cat --out $work/Router.cs --report $work/report.json --write-baseline @
2 bench local $data/bench/local --lexicon @
2 bench local $data/bench/local --lexicon $data/lexicon/wordnet_fixture.lexicon.json --catalogue @
2 bench local $data/bench/local --lexicon $data/lexicon/wordnet_fixture.lexicon.json --out @
2 dialogues --cases @ --catalogue $data/dialogues/catalogue.json --rung L1
2 dialogues --cases $data/dialogues/cases.json --catalogue @ --rung L1
2 dialogues --cases $data/dialogues/cases.json --catalogue $data/dialogues/catalogue.json --lexicon @
2 dialogues --cases $data/dialogues/cases.json --catalogue $data/dialogues/catalogue.json --rung L1 --baseline @
2 dialogues --cases $data/dialogues/cases.json --catalogue $data/dialogues/catalogue.json --rung L1 --report @
ROWS

if [ -n "$mono" ]; then
  run_rows <<ROWS
2 tools --assembly-path @ --search-path $mono
ROWS
fi

# Names read from a file reach the terminal with their control characters
# escaped, never as an escape sequence.
printf '{"version":"1","tools":[{"name":"a\\u001b[2Jb","action":"list"},{"name":"a\\u001b[2Jb","action":"list"}]}' \
  >"$work/escape.json"
for verb in route intents; do
  "$kiv" $verb --catalogue "$work/escape.json" >/dev/null 2>"$work/stderr"
  [ $? -eq 1 ] || fail "$verb took a catalogue with repeated names"
  grep -qF 'a\u001B[2Jb' "$work/stderr" || fail "$verb said: $(cat -v "$work/stderr")"
  ! grep -q $'\x1b' "$work/stderr" || fail "$verb printed an escape sequence"
done

# The outputs are written when nothing is refused, and only they.
earlier
"$kiv" route --catalogue "$cat" --out "$work/Router.cs" --report "$work/report.json" 2>/dev/null ||
  fail "route did not write"
grep -q 'ToolkitVersion' "$work/Router.cs" || fail "no router source"
grep -q '"resolve_rate"' "$work/report.json" || fail "no route report"
[ "$(cat "$work/baseline.json")" = earlier ] || fail "a file not named was replaced"
echo ok
