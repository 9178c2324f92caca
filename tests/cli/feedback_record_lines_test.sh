#!/usr/bin/env bash
# Every verb that reads feedback records names the option, the file and the
# line of a record the log may not hold (a thumb neither up nor down, a
# blank turn), as it names a line that is not JSON; the verb is refused
# (exit 1) and writes nothing.
# One row per verb, each run over logs whose bad record sits on various lines.
# Usage: feedback_record_lines_test.sh <kiv> <test-data-dir>
set -u
kiv=$1 data=$2/authoring lexicon=$2/lexicon/wordnet_fixture.lexicon.json
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/golden_checks.sh"
good=$(head -1 "$data/log.jsonl")

# ---- the logs: name, text, the message after "kiv <verb>: <option> '<log>': " ----
logs=(
  "Up on line 3"
  "$good"$'\n'"$good"$'\n''{"turn":"c","thumb":"Up"}'$'\n'
  "line 3: /thumb: 'Up' is neither up nor down"

  "no thumb on line 1"
  '{"turn":"c","tool":"t"}'$'\n'"$good"$'\n'
  "line 1: /thumb: '' is neither up nor down"

  "a blank turn on line 5, after blank lines and CR LF endings"
  "$good"$'\r\n\r\n'"$good"$'\r\n\n''{"turn":" ","thumb":"down"}'$'\r\n'
  "line 5: /turn: empty"

  "a bad record before a line that is not JSON"
  "$good"$'\n''{"turn":"c","thumb":"sideways"}'$'\n''{oops'$'\n'
  "line 2: /thumb: 'sideways' is neither up nor down"
)

# ---- the verbs: each reads $work/log.jsonl and would write $work/kept.* ----
verbs=("feedback append" "feedback cases" "grammar report" "vocabulary mine" "vocabulary gate" "bench fleet")
# The option that names the log in each verb.
option() {
  case $1 in
    "feedback append") echo RECORDS ;;
    "bench fleet") echo --week ;;
    *) echo --log ;;
  esac
}
run() {  # run <verb>
  local log=$work/log.jsonl out=$work/kept.json
  case $1 in
    "feedback append") "$kiv" feedback append --log "$work/kept.jsonl" "$log" ;;
    "feedback cases") "$kiv" feedback cases --log "$log" --out "$out" ;;
    "grammar report") "$kiv" grammar report --log "$log" --catalogue "$data/catalogue.json" --rung L1 --out "$out" ;;
    "vocabulary mine")
      "$kiv" vocabulary mine --log "$log" --catalogue "$data/mine/catalogue.json" --rung L1 --out "$out" ;;
    "vocabulary gate")
      "$kiv" vocabulary gate --log "$log" --catalogue "$data/mine/catalogue.json" --rung L1 --out "$out" ;;
    "bench fleet")
      "$kiv" bench fleet --week "$data/fleet/week1.jsonl" --week "$log" --catalogue "$data/fleet/catalogue.json" \
        --evaluation "$data/fleet/evaluation.json" --lexicon "$lexicon" --out "$out" ;;
  esac
}

for ((i = 0; i < ${#logs[@]}; i += 3)); do
  printf '%s' "${logs[i + 1]}" >"$work/log.jsonl"
  for verb in "${verbs[@]}"; do
    what="$verb, ${logs[i]}"
    printf '{"kept":1}\n' >"$work/kept.json"
    printf '%s\n' "$good" >"$work/kept.jsonl"
    status 1 "$what" run "$verb"
    grep -qxF "kiv $verb: $(option "$verb") '$work/log.jsonl': ${logs[i + 2]} (format)" "$work/err" ||
      { cat "$work/err"; fail "$what: line not named"; }
    [ "$(cat "$work/kept.json")" = '{"kept":1}' ] && [ "$(cat "$work/kept.jsonl")" = "$good" ] ||
      fail "$what: a refused verb wrote something"
  done
done
echo "all feedback record lines named"
