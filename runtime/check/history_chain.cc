#include "runtime/check/history_chain.h"

#include <cmath>

#include "runtime/check/history_entry.h"
#include "runtime/crypto/crypto.h"

namespace brenmoor {
namespace {

std::string keyed_token(const key_bytes& key, std::string_view key_id, const byte_buffer& input) {
  std::string token(key_id);
  token += '.';
  token += hex_encode(hmac_sha256(key.bytes(), input));
  return token;
}

// The entry's "step" is a number that rounds half away from zero to `index`.
bool step_is(const json_value& entry, std::size_t index) {
  const json_value& step = member_of(entry, "step");
  return step.is_number() && std::round(step.number) == static_cast<double>(index);
}

// Chains the entries [0, count) of `history` from `token`; false on an entry
// that is not an object with its own index as "step".
bool chain_entries(const key_ring& ring, const json_value& history, std::size_t count,
                   std::string& token) {
  std::string previous_outcome;
  for (std::size_t i = 0; i < count; ++i) {
    const json_value& entry = history.elements[i];
    if (!entry.is_object() || !step_is(entry, i)) return false;
    token = chain_step(ring, token, entry, previous_outcome);
    previous_outcome = outcome_of(entry);
  }
  return true;
}

}  // namespace

std::string_view key_id_of(std::string_view token) {
  const std::size_t point = token.find('.');
  return point == std::string_view::npos ? std::string_view() : token.substr(0, point);
}

std::string seed_token(const key_ring& ring, std::string_view key_id,
                       std::string_view session_id) {
  const key_bytes* key = ring.find(key_id);
  if (key == nullptr) return {};
  byte_buffer input;
  append_field(input, "kiv-history/1");
  append_field(input, session_id);
  return keyed_token(*key, key_id, input);
}

json_value chained_form(const json_value& entry, std::string_view previous_outcome) {
  json_value form = make_object();
  if (entry.is_object()) {
    form.members.reserve(entry.members.size() + 1);
    for (const json_member& member : entry.members)
      if (member.name != "outcome") form.members.push_back(member);
  }
  set_member(form, "previous_outcome", make_string(previous_outcome));
  return form;
}

std::string chain_step(const key_ring& ring, std::string_view previous_token,
                       const json_value& entry, std::string_view previous_outcome) {
  const std::string_view key_id = key_id_of(previous_token);
  const key_bytes* key = ring.find(key_id);
  if (key == nullptr) return {};
  byte_buffer input;
  append_field(input, previous_token);
  append_field(input, canonical_text(chained_form(entry, previous_outcome)));
  return keyed_token(*key, key_id, input);
}

history_replay replay_history(const key_ring& ring, std::string_view session_id,
                              const json_value& history, std::string_view carried_token) {
  history_replay replay;
  const std::size_t length = history_length(history);
  std::string_view key_id = ring.current;
  if (length == 0) {
    if (carried_token.empty()) {
      replay.valid = true;
      replay.current_token = seed_token(ring, ring.current, session_id);
      return replay;
    }
    key_id = key_id_of(carried_token);
  } else if (!carried_token.empty()) {
    key_id = key_id_of(carried_token);
  }
  std::string token = seed_token(ring, key_id, session_id);
  if (token.empty() || !chain_entries(ring, history, length, token)) return replay;
  replay.valid = equal_constant_time(bytes_of(token), bytes_of(carried_token));
  if (replay.valid) replay.current_token = std::move(token);
  return replay;
}

std::string token_before_last(const key_ring& ring, std::string_view session_id,
                              const json_value& history, std::string_view carried_token) {
  const std::size_t length = history_length(history);
  if (length == 0) return {};
  std::string token = seed_token(ring, key_id_of(carried_token), session_id);
  if (token.empty() || !chain_entries(ring, history, length - 1, token)) return {};
  return token;
}

void run_history_seed(const json_value& request, json_value& result, std::string& error) {
  key_ring ring;
  if (!read_keys(member_of(request, "keys"), ring, error)) return;
  result = make_string(seed_token(ring, ring.current, string_member(request, "session")));
}

}  // namespace brenmoor
