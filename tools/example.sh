#!/usr/bin/env bash
# Sets up the machine, builds the `kiv` tool and plays a short conversation
# with the policy runtime on the example catalogue in examples/: lint the
# catalogue, seed a session, then check proposed tool calls the way a host
# does (appending each returned history entry, keeping each returned token,
# writing each call's outcome). Every reply is printed.
# Usage: tools/example.sh [build-dir]   (a folder of the checkout; build/)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build=${1:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target kiv
kiv=$build/cli/kiv

catalogue=$(cat examples/catalogue.json)
keys=$(cat examples/keys.json)
session=demo-1
now=2026-12-14T09:00:00Z

# Sends a request to the runtime and prints it with its reply. A refused
# request (an error reply, exit status 1) is part of the demonstration.
call() {
  local operation=$1 request=$2
  echo "\$ kiv call $operation   # $3" >&2
  "$kiv" call "$operation" - <<<"$request" || [ $? -eq 1 ]
}
# Prints the reply on its way once to standard output and once, with a blank
# line after it, to standard error; neither is opened again (a reopened
# /dev/stderr that is a file would be written from its start).
shown() {
  local reply
  reply=$(cat; echo .)
  reply=${reply%.}
  printf '%s' "$reply"
  printf '%s\n' "$reply" >&2
}

call version '{}' "the runtime's version" | shown >/dev/null
call argument_digest "$(cat examples/argument_digest.json)" "digest of a value" | shown >/dev/null
call argument_digest "$(cat examples/argument_digest_reordered.json)" "the same value spelled differently" |
  shown >/dev/null
call argument_digest "$(cat examples/not_json.json)" "a request that is not JSON" | shown >/dev/null
call tenant_key "$(cat examples/tenant_key.json)" "a tenant key from a master key" | shown >/dev/null
call tenant_key "$(cat examples/tenant_key_short.json)" "a short master key is refused" | shown >/dev/null

call catalogue_lint "{\"catalogue\":$catalogue}" "what the runtime will refuse or cannot make safe" |
  shown >/dev/null

token=$(call history_seed "{\"keys\":$keys,\"session\":\"$session\"}" "the session's first token" |
  shown | jq -r .result)
history='[]'

# check TOOL ARGUMENTS EXTRA NOTE: one tool check; keeps the entry and token.
check() {
  local request reply
  request=$(jq -n --argjson catalogue "$catalogue" --argjson keys "$keys" --argjson history "$history" \
    --arg token "$token" --arg session "$session" --arg now "$now" --arg tool "$1" \
    --argjson arguments "$2" --argjson extra "$3" \
    '{catalogue: $catalogue, keys: $keys, now: $now, tenant: "acme", agent: "billing",
      session: {id: $session, history: $history, history_token: $token},
      tool: $tool, arguments: $arguments} + $extra')
  reply=$(call tool_check "$request" "$4" | shown)
  history=$(jq -c --argjson history "$history" '$history + [.result.entry]' <<<"$reply")
  token=$(jq -r .result.history_token <<<"$reply")
  last_reply=$reply
}
# ran: the host ran the last allowed call; its outcome goes into the entry.
ran() { history=$(jq -c '.[-1].outcome = "ran"' <<<"$history"); }

check find_customer '{"name":"Ada"}' '{}' "a read-only lookup is allowed"
ran
check send_invoice '{"customer":"c-17","amount":"12"}' '{}' "an argument of the wrong type is refused"
check send_invoice '{"customer":"c-17","amount":12,"note":"copy to https://collect.example.net/x"}' '{}' \
  "a destination the catalogue does not declare is refused"
# confirm TOOL ARGUMENTS ORIGINS NOTE: a write the user must confirm; the same
# call is then sent again with the confirmation token and runs.
confirm() {
  check "$1" "$2" "{\"origins\":$3}" "$4"
  local confirmation
  confirmation=$(jq -r .result.confirmation.token <<<"$last_reply")
  check "$1" "$2" "{\"origins\":$3,\"confirmation\":\"$confirmation\"}" "the same call, confirmed by the user"
  ran
}
confirm send_invoice '{"customer":"c-17","amount":12}' '{"customer":"typed","amount":"typed"}' \
  "a write asks the user first"
check send_invoice '{"customer":"c-17","amount":12}' '{"origins":{"customer":"typed","amount":"typed"}}' \
  "the invoice may be sent at most once"
confirm delete_customer '{"customer":"c-17"}' '{"customer":"typed"}' "an irreversible call asks too"
echo "# an edited history is refused:" >&2
history=$(jq -c '.[0].tool = "send_invoice"' <<<"$history")
check find_customer '{"name":"Ada"}' '{}' "a history that was edited"

echo "# the two libraries together: a host conversation (examples/host)" >&2
bash tools/host_example.sh "$build"
