/*
 * Implements the test host declared in check_harness.h. Requests reach the runtime only through
 * kiv_call and kiv_free, and replies are parsed back into json_value. Expected tokens and reply
 * text are rebuilt separately from append_field framing and hmac_sha256. host_session builds every
 * request from its catalogue, the fixed key ring, tenant "acme", agent "assistant", its public
 * `now`, and the session's accumulated history and token. check() feeds each returned entry and
 * token back into that state, so checks chain only when made in order on the same object.
 */
#include "check_harness.h"

#include <gtest/gtest.h>

#include "brenmoor_runtime.h"
#include "runtime/crypto/crypto.h"

namespace brenmoor::check_test {
namespace {

// MACs `input` under a hex-encoded key and returns the MAC as hex. A key that fails to decode adds
// a test failure.
std::string hmac_hex(std::string_view key_hex, const byte_buffer& input) {
  byte_buffer key;
  EXPECT_TRUE(hex_decode(key_hex, key));
  return hex_encode(hmac_sha256(key, input));
}

// "lookup" appears only in common_tools, so every agent may use it, and "shadow" only in admin's
// list. delete_file's compensation takes "name" from "$args.name" in the checked call.
constexpr std::string_view catalogue_text = R"({
  "tools": [
    {"name": "lookup", "read_only": true,
     "input_schema": {"type": "object", "properties": {"q": {"type": "string"}}},
     "output_schema": {"type": "object", "properties": {"id": {}, "email": {}}}},
    {"name": "fetch_page", "read_only": true, "reads_outside": true,
     "input_schema": {"type": "object", "properties": {"page": {"type": "string"}}}},
    {"name": "send_mail",
     "input_schema": {"type": "object", "required": ["to"], "additionalProperties": false,
                      "properties": {"to": {"type": "string"}, "body": {"type": "string"}}}},
    {"name": "delete_file", "destructive": true, "irreversible": true,
     "input_schema": {"type": "object", "properties": {"name": {"type": "string"}}},
     "compensation": {"tool": "restore_file", "arguments": {"name": "$args.name"}}},
    {"name": "restore_file", "confirmation_wording": "Restore the file?",
     "input_schema": {"type": "object", "properties": {"name": {"type": "string"}}}},
    {"name": "post", "egress": true,
     "input_schema": {"type": "object", "properties": {"url": {"type": "string"}}}},
    {"name": "charge", "order": {"after": ["lookup"], "at_most": 1},
     "input_schema": {"type": "object", "properties": {"customer": {}, "amount": {}}}},
    {"name": "shadow", "read_only": true, "input_schema": {"type": "object"}}
  ],
  "agents": [
    {"name": "assistant", "privilege": "standard",
     "allowed_tools": ["fetch_page", "send_mail", "delete_file", "restore_file", "post",
                       "charge"]},
    {"name": "admin", "privilege": "high", "allowed_tools": ["shadow"]},
    {"name": "helper", "privilege": "low", "allowed_tools": []}
  ],
  "common_tools": ["lookup"]
})";

}  // namespace

// The views are copied into std::string so that c_str() gives null-terminated text. The runtime's
// buffer is copied before kiv_free releases it, and a null reply becomes the empty string.
std::string call(std::string_view operation, std::string_view request) {
  const std::string name(operation);
  const std::string text(request);
  char* raw = kiv_call(name.c_str(), text.c_str());
  if (raw == nullptr) return {};
  std::string reply_text(raw);
  kiv_free(raw);
  return reply_text;
}

std::string call(std::string_view operation, const json_value& request) {
  // Sends the canonical text, so member order in the request is fixed whatever order the value was
  // built in.
  return call(operation, canonical_text(request));
}

json_value parse(std::string_view text) {
  json_parse_result parsed = parse_json(text);
  EXPECT_TRUE(parsed.ok()) << parsed.error << " in " << text;
  return std::move(parsed.value);
}

json_value reply(std::string_view operation, const json_value& request) {
  return parse(call(operation, request));
}

// Both keys are always in the ring, whichever is current. That lets a token made under "k0" be
// checked while "k1" is current.
json_value keys_value(std::string_view current) {
  json_value keys = make_object();
  set_member(keys, "current", make_string(current));
  json_value tenant_keys = make_object();
  set_member(tenant_keys, "k0", make_string(key_zero));
  set_member(tenant_keys, "k1", make_string(key_one));
  set_member(keys, "tenant_keys", std::move(tenant_keys));
  return keys;
}

// Result has the form "<key id>.<hex MAC>", with the MAC taken over the framed domain tag and the
// session id.
std::string expected_seed(std::string_view key_hex, std::string_view key_id,
                          std::string_view session_id) {
  byte_buffer input;
  append_field(input, "kiv-history/1");
  append_field(input, session_id);
  return std::string(key_id) + "." + hmac_hex(key_hex, input);
}

// One link of the history chain: the MAC over the framed previous token and the chained entry
// text, in the same "<key id>.<hex>" form as the seed.
std::string expected_step(std::string_view key_hex, std::string_view key_id,
                          std::string_view previous_token, std::string_view chained_text) {
  byte_buffer input;
  append_field(input, previous_token);
  append_field(input, chained_text);
  return std::string(key_id) + "." + hmac_hex(key_hex, input);
}

std::string expected_confirmation(std::string_view key_hex, std::string_view key_id,
                                  std::string_view tenant, std::string_view session_id,
                                  std::string_view history_token, std::string_view tool,
                                  std::string_view arguments_digest, long long expiry) {
  byte_buffer input;
  // The fields are framed in a fixed order, ending with the decimal expiry. That expiry appears
  // twice in the token, once in clear and once under the MAC.
  for (std::string_view field : {std::string_view("kiv-confirm/1"), tenant, session_id,
                                 history_token, tool, arguments_digest})
    append_field(input, field);
  append_field(input, std::to_string(expiry));
  return "kivc1." + std::string(key_id) + "." + std::to_string(expiry) + "." +
         hmac_hex(key_hex, input);
}

// Parses again on each call, so every test gets its own catalogue to change.
json_value shared_catalogue() { return parse(catalogue_text); }

host_session::host_session(json_value catalogue, std::string session_id)
    : catalogue_(std::move(catalogue)), session_id_(std::move(session_id)) {}

json_value host_session::request(std::string_view tool, std::string_view arguments,
                                 std::string_view extra) const {
  // Builds the default members first. The members of `extra` are set last, so a same-named member
  // such as "tenant", "now" or "arguments" replaces the default. `arguments` must be valid JSON
  // text, and `extra` must be the text of an object.
  json_value request = make_object();
  set_member(request, "catalogue", catalogue_);
  set_member(request, "keys", keys_value());
  set_member(request, "now", make_number(now));
  set_member(request, "tenant", make_string("acme"));
  set_member(request, "agent", make_string("assistant"));
  json_value session = make_object();
  set_member(session, "id", make_string(session_id_));
  set_member(session, "history", history_);
  set_member(session, "history_token", make_string(token_));
  set_member(request, "session", std::move(session));
  set_member(request, "tool", make_string(tool));
  set_member(request, "arguments", parse(arguments));
  for (json_member& member : parse(extra).members)
    set_member(request, member.name, std::move(member.value));
  return request;
}

// An error reply adds a failure and returns null without touching history or token, so a later
// check still continues the earlier chain.
json_value host_session::check(std::string_view tool, std::string_view arguments,
                               std::string_view extra) {
  json_value answer = reply("tool_check", request(tool, arguments, extra));
  if (!bool_member(answer, "ok")) {
    ADD_FAILURE() << "tool_check failed: " << canonical_text(answer);
    return make_null();
  }
  json_value result = member_of(answer, "result");
  // The entry and token are replaced only together, so the next request pairs the new history with
  // the token that covers it.
  history_.elements.push_back(member_of(result, "entry"));
  token_ = string_member(result, "history_token");
  return result;
}

json_value host_session::receipt(std::string_view tool, std::string_view arguments,
                                 std::string_view extra) const {
  // Const: a receipt request carries the current history and token but never advances them.
  return member_of(reply("tool_receipt", request(tool, arguments, extra)), "result");
}

void host_session::set_outcome(std::size_t step, std::string_view outcome) {
  // at() throws std::out_of_range for a step the history lacks. The outcome rides on that entry in
  // the next request.
  set_member(history_.elements.at(step), "outcome", make_string(outcome));
}

// Builds by hand the exact canonical reply text for comparison with call()'s output. Members
// appear in sorted order, and the argument and origin digests are SHA-256 of their canonical text.
std::string expected_reply_text(const expected_check& expected, std::string* token) {
  const std::string digest = sha256_hex(expected.arguments);
  const std::string origins_digest = sha256_hex(expected.origins);
  const std::string compensation =
      expected.compensation_of.empty() ? "" : "\"compensation_of\":" + expected.compensation_of + ",";
  const std::string head = "{\"agent\":\"" + expected.agent + "\",\"answer\":\"" +
                           expected.answer + "\",\"arguments_sha256\":\"" + digest + "\"," +
                           compensation + "\"labels\":" + expected.labels +
                           ",\"origins_sha256\":\"" + origins_digest + "\",";
  const std::string tail =
      "\"step\":" + std::to_string(expected.step) + ",\"tool\":\"" + expected.tool + "\"}";
  const std::string entry = head + tail;
  // The MAC covers the entry with "previous_outcome" inserted in its sorted place between
  // origins_sha256 and step. The entry in the reply omits that member, yet the token still commits
  // to it.
  const std::string chained =
      head + "\"previous_outcome\":\"" + expected.previous_outcome + "\"," + tail;
  const std::string next = expected_step(key_one, "k1", expected.previous_token, chained);
  // An optional out-parameter, so a test can pass this token as previous_token of the next
  // expected step.
  if (token != nullptr) *token = next;
  std::string reasons;
  for (const std::string& reason : expected.reasons)
    reasons += (reasons.empty() ? "\"" : ",\"") + reason + "\"";
  const std::string confirmation =
      expected.confirmation.empty() ? "" : "\"confirmation\":" + expected.confirmation + ",";
  // "reason" is reasons.front(), so `reasons` must hold at least one element.
  return "{\"ok\":true,\"result\":{\"answer\":\"" + expected.answer + "\"," + confirmation +
         "\"decided_by\":\"" + expected.decided_by + "\",\"detail\":" + expected.detail +
         ",\"entry\":" + entry + ",\"format\":\"kiv-tool-check/1\",\"history_token\":\"" + next +
         "\",\"reason\":\"" + expected.reasons.front() + "\",\"reasons\":[" + reasons + "]}}";
}

}  // namespace brenmoor::check_test
