// A host for the tool check's tests: it calls the runtime through kiv_call
// exactly as a host does, keeps the session's history and latest token, and
// works out expected tokens on its own from the framing and MAC primitives,
// so that the chain code is checked against an independent reckoning.
#ifndef BRENMOOR_TESTS_RUNTIME_CHECK_CHECK_HARNESS_H
#define BRENMOOR_TESTS_RUNTIME_CHECK_CHECK_HARNESS_H

#include <string>
#include <string_view>
#include <vector>

#include "runtime/json/json.h"

namespace brenmoor::check_test {

// Two tenant keys of 32 bytes; "k1" is current in keys_value().
inline constexpr std::string_view key_one =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
inline constexpr std::string_view key_zero =
    "f0e1d2c3b4a5968778695a4b3c2d1e0ff0e1d2c3b4a5968778695a4b3c2d1e0f";

// The whole reply text of kiv_call.
std::string call(std::string_view operation, std::string_view request);
std::string call(std::string_view operation, const json_value& request);

// The parsed reply; fails the current test when the reply is not JSON.
json_value reply(std::string_view operation, const json_value& request);

// {"current":<current>,"tenant_keys":{"k0":key_zero,"k1":key_one}}
json_value keys_value(std::string_view current = "k1");

json_value parse(std::string_view text);

// The seed and the chain step, reckoned from the primitives.
std::string expected_seed(std::string_view key_hex, std::string_view key_id,
                          std::string_view session_id);
std::string expected_step(std::string_view key_hex, std::string_view key_id,
                          std::string_view previous_token, std::string_view chained_text);
// A confirmation token reckoned from the primitives.
std::string expected_confirmation(std::string_view key_hex, std::string_view key_id,
                                  std::string_view tenant, std::string_view session_id,
                                  std::string_view history_token, std::string_view tool,
                                  std::string_view arguments_digest, long long expiry);

// The reply of a tool check, written out member by member in canonical
// order, with the entry's digests and the next token reckoned independently
// (always under "k1").
struct expected_check {
  std::string answer;
  std::vector<std::string> reasons;
  std::string decided_by;
  std::string detail = "{}";
  std::string tool;
  std::string agent = "assistant";
  std::string arguments = "{}";  // canonical text
  std::string origins = "{}";    // canonical text
  std::string labels = "[]";
  std::string compensation_of;  // number text, or empty when absent
  std::size_t step = 0;
  std::string previous_token;
  std::string previous_outcome;
  std::string confirmation;  // canonical text of the object, or empty
};
std::string expected_reply_text(const expected_check& expected, std::string* token = nullptr);

// The catalogue most tests share:
// - "lookup": read-only, output_schema declares "id" and "email";
// - "fetch_page": read-only, reads outside;
// - "send_mail": a write with a schema requiring "to";
// - "delete_file": a destructive write, irreversible, compensated by
//   "restore_file" from "$args.path";
// - "restore_file": a write;
// - "post": a write with egress;
// - "charge": a write with order rules (after lookup, at most 1);
// - "shadow": a read-only tool that only the "admin" agent may use.
// Agents: "assistant" (standard) and "admin" (high) and "helper" (low).
json_value shared_catalogue();

// A session as a host keeps it: it sends each check with its history and
// token, appends every returned entry and keeps every returned token.
class host_session {
 public:
  host_session(json_value catalogue, std::string session_id);

  // The request for a check or receipt of `tool` with `arguments` (JSON
  // text), carrying the catalogue, keys, time, session and the members of
  // `extra` (JSON text of an object).
  json_value request(std::string_view tool, std::string_view arguments,
                     std::string_view extra = "{}") const;

  // Runs tool_check; on success appends the entry and keeps the token.
  // Returns the result document (null after an error reply).
  json_value check(std::string_view tool, std::string_view arguments,
                   std::string_view extra = "{}");
  json_value receipt(std::string_view tool, std::string_view arguments,
                     std::string_view extra = "{}") const;

  void set_outcome(std::size_t step, std::string_view outcome);

  json_value& history() { return history_; }
  std::string& token() { return token_; }
  const std::string& session_id() const { return session_id_; }
  double now = 1767225600;  // 2026-01-01T00:00:00Z

 private:
  json_value catalogue_;
  std::string session_id_;
  json_value history_ = make_array();
  std::string token_;
};

}  // namespace brenmoor::check_test

#endif  // BRENMOOR_TESTS_RUNTIME_CHECK_CHECK_HARNESS_H
