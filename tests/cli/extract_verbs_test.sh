#!/usr/bin/env bash
# The extraction verbs of `kiv`: a refused verb still writes its document
# and report, and says so by its exit status; a reader's error writes
# nothing. Usage: extract_verbs_test.sh <kiv> <fixtures> <mono-lib>
set -u
kiv=$1 fixtures=$2 mono=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$kiv" tools --assembly-path "$fixtures/clash/Clash.dll" --search-path "$mono" \
  --out "$work/clash.json" 2>"$work/clash.report"
status=$?
[ "$status" -eq 1 ] || fail "refused tools verb exited $status"
grep -q '"source": "metadata reflection over Clash.dll"' "$work/clash.json" || fail "no document"
grep -q '^  tools                  : 4$' "$work/clash.report" || fail "no report"
grep -q '^REFUSED: duplicate tool name(s): search\.' "$work/clash.report" || fail "no refusal"

"$kiv" tools --assembly-path="$fixtures/host/Host.dll" --search-path "$mono" \
  --search-path "$fixtures/lib" --sandboxed SandboxedAttribute --out "$work/host.json" 2>/dev/null
[ $? -eq 1 ] || fail "host tools verb not refused"

# Merging the same parts in either order gives the same document.
"$kiv" merge --out "$work/ab.json" "$work/clash.json" "$work/host.json" 2>/dev/null
"$kiv" merge --out "$work/ba.json" "$work/host.json" "$work/clash.json" 2>/dev/null
cmp -s "$work/ab.json" "$work/ba.json" || fail "merge depends on the order of its parts"

"$kiv" tools --assembly-path "$work/absent.dll" --search-path "$mono" --out "$work/none.json" 2>/dev/null
status=$?
[ "$status" -eq 2 ] || fail "reader error exited $status"
[ ! -e "$work/none.json" ] || fail "a failed verb wrote a document"

# A host whose code cannot run here is refused by the library, not the
# command line (which needs every option the usage does not bracket).
"$kiv" agents --publish-directory "$work" --factory-type F --constants-type C --engine-assembly "$work/E.dll" \
  2>/dev/null >/dev/null
[ $? -eq 1 ] || fail "agents verb did not fail"
"$kiv" surfaces --publish-directory "$work" --assembly-name A --relay-allowlist-type T --relay-allowlist-member M \
  --style-whitelist-type S --style-whitelist-member W 2>/dev/null >/dev/null
[ $? -eq 1 ] || fail "surfaces verb did not fail"
"$kiv" tools --bogus x 2>/dev/null
[ $? -eq 2 ] || fail "unknown option accepted"
echo ok
