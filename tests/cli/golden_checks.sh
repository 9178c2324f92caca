# What the toolkit verbs' test scripts share, sourced after they set
# `golden` (the folder of golden files) and `work` (their scratch folder).
# With KIV_REGENERATE=1, `same` writes the golden file instead of comparing.
fail() { echo "FAIL: $*"; exit 1; }
same() {  # same <golden-name> <file>
  if [ "${KIV_REGENERATE:-}" = 1 ]; then mkdir -p "$golden"; cp "$2" "$golden/$1"; return; fi
  cmp -s "$golden/$1" "$2" || { diff "$golden/$1" "$2" | head -20; fail "$1 differs from its golden file"; }
}
status() {  # status <expected> <what> <command...>: runs it, output in $work/out and $work/err
  local want=$1 what=$2; shift 2
  "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  [ "$got" -eq "$want" ] || { cat "$work/err"; fail "$what: exit $got, not $want"; }
}
