/*
 * Answers whether the call an executor presents is exactly the last one the check allowed and not
 * yet spent. It reads the keys and catalogue, replays the session history against its token, then
 * tests the newest entry in a fixed order. The order is the agent's right to the tool, the entry's
 * allowance, the same tool and argument digest, and the absence of an outcome, the first failure
 * giving the refusal reason. An "allow" adds the digest of the full call and whether retrying it
 * is harmless.
 */
#include "runtime/check/receipt.h"

#include "runtime/catalogue/catalogue.h"
#include "runtime/check/history_chain.h"
#include "runtime/check/history_entry.h"
#include "runtime/check/key_ring.h"
#include "runtime/crypto/argument_digest.h"

namespace brenmoor {
namespace {

// The name of the argument an executor may add as an idempotency key.
std::string idempotency_argument(const json_value& tool) {
  // Empty when the tool has no "idempotency" object or no string "argument" in it.
  return string_member(member_of(tool, "idempotency"), "argument");
}

// The arguments as the tool check saw them: without the idempotency key.
json_value compared_arguments(const json_value& arguments, std::string_view idempotency) {
  // A fresh object with every member but the idempotency key, in the same order:
  // {"amount":5,"key":"k1"} with key "key" gives {"amount":5}. An empty key name copies
  // everything.
  json_value compared = make_object();
  for (const json_member& member : arguments.members)
    if (idempotency.empty() || member.name != idempotency) compared.members.push_back(member);
  return compared;
}

}  // namespace

json_value receipt_result(std::string_view answer, std::string_view reason,
                          const json_value& step) {
  json_value result = make_object();
  set_member(result, "format", make_string("kiv-tool-receipt/1"));
  set_member(result, "answer", make_string(answer));
  set_member(result, "reason", make_string(reason));
  set_member(result, "step", step);
  return result;
}

// `error` is set only when the keys fail to read or the catalogue is missing; every refusal below
// is an ordinary document with `error` left empty.
json_value tool_receipt(const json_value& request, std::string& error) {
  key_ring ring;
  if (!read_keys(member_of(request, "keys"), ring, error)) return make_null();
  const json_value& catalogue = member_of(request, "catalogue");
  if (!catalogue.is_object()) {
    error = "the request carries no catalogue";
    return make_null();
  }
  const std::string tool_name = string_member(request, "tool");
  const json_value* tool = find_tool(catalogue, tool_name);
  // Refused before the history is touched, so the step is null.
  if (tool == nullptr) return receipt_result("refuse", "unknown_tool", make_null());

  const json_value& session = member_of(request, "session");
  const json_value& history = member_of(session, "history");
  const history_replay replay = replay_history(ring, string_member(session, "id"), history,
                                               string_member(session, "history_token"));
  if (!replay.valid) return receipt_result("refuse", "history_invalid", make_null());
  const std::size_t length = history_length(history);
  if (length == 0) return receipt_result("refuse", "receipt_missing", make_null());

  // Only the newest entry can back a receipt, so an allowance followed by any later entry can no
  // longer be presented.
  const json_value& last = history.elements[length - 1];
  const json_value& step = member_of(last, "step");
  const std::string agent = resolve_agent(catalogue, string_member(last, "agent"));
  // An agent without the tool gets the same reason as a tool missing from the catalogue.
  if (!agent_may_use(catalogue, agent, tool_name))
    return receipt_result("refuse", "unknown_tool", step);
  if (!was_allowed(last)) return receipt_result("refuse", "receipt_not_allowed", step);

  const json_value& given_arguments = member_of(request, "arguments");
  // Non-object arguments are digested as the empty object.
  const json_value arguments = given_arguments.is_object() ? given_arguments : make_object();
  const std::string compared_digest =
      argument_digest(compared_arguments(arguments, idempotency_argument(*tool)));
  // Compared without the idempotency key, because the executor may have added it after the check
  // computed the entry's digest.
  if (string_member(last, "tool") != tool_name ||
      string_member(last, "arguments_sha256") != compared_digest)
    return receipt_result("refuse", "receipt_mismatch", step);
  if (!outcome_of(last).empty()) return receipt_result("refuse", "receipt_spent", step);

  json_value result = receipt_result("allow", "receipt", step);
  // This digest covers the arguments as presented, idempotency key included.
  set_member(result, "call_sha256", make_string(argument_digest(arguments)));
  const bool idempotent = member_of(*tool, "idempotent").is_bool() &&
                          member_of(*tool, "idempotent").boolean;
  // A write tool neither marked idempotent nor naming an idempotency argument is the only case
  // reported as not repeatable.
  const bool repeatable = !tool_flags(catalogue, *tool).write || idempotent ||
                          !idempotency_argument(*tool).empty();
  set_member(result, "repeatable", make_bool(repeatable));
  return result;
}

void run_tool_receipt(const json_value& request, json_value& result, std::string& error) {
  result = tool_receipt(request, error);
  // Any error discards a partly built result so the caller sees null.
  if (!error.empty()) result = make_null();
}

}  // namespace brenmoor
