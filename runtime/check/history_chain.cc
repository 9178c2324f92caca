#include "runtime/check/history_chain.h"

#include <array>
#include <cmath>
#include <vector>

#include "runtime/check/history_entry.h"
#include "runtime/crypto/crypto.h"

namespace brenmoor {
namespace {

// Writes "<key id>." and the MAC's hexadecimal digits into `token`, whose
// memory is reused; `key_id` must not view `token`.
void put_keyed_token(std::string_view key_id, hmac_sha256_stream& mac, std::string& token) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  const sha256_digest digest = mac.finish();
  token.assign(key_id.size() + 1 + 2 * digest.size(), '.');
  key_id.copy(token.data(), key_id.size());
  char* hex = token.data() + key_id.size() + 1;
  for (const std::uint8_t byte : digest) {
    *hex++ = kHexDigits[byte >> 4];
    *hex++ = kHexDigits[byte & 0xF];
  }
}

std::string keyed_token(std::string_view key_id, hmac_sha256_stream& mac) {
  std::string token;
  put_keyed_token(key_id, mac, token);
  return token;
}

// The token after the chained form `chained_text`, written into `next`
// (which must not be `previous_token`'s string); empty when the ring lacks
// the previous token's key.
void chain_step_into(const key_ring& ring, std::string_view previous_token,
                     std::string_view chained_text, std::string& next) {
  const std::string_view key_id = key_id_of(previous_token);
  const tenant_key* key = ring.find(key_id);
  if (key == nullptr) {
    next.clear();
    return;
  }
  hmac_sha256_stream mac(key->mac);
  mac.update_field(previous_token);
  mac.update_field(chained_text);
  put_keyed_token(key_id, mac, next);
}

// Writes canonical_text(chained_form(entry, previous_outcome)) into `out`
// without building the form: the entry's members but "outcome" and
// "previous_outcome", and "previous_outcome" itself, in one canonical write.
void write_chained_form(const json_value& entry, std::string_view previous_outcome,
                        std::string& out) {
  // Borrows its name and text: nothing is copied for it.
  json_member previous;
  previous.name = json_string::borrowed("previous_outcome");
  previous.value.kind = json_kind::string;
  previous.value.string = json_string::borrowed(previous_outcome);
  constexpr std::size_t kStackMembers = 16;
  std::array<const json_member*, kStackMembers> on_stack;
  std::vector<const json_member*> on_heap;
  const std::size_t count = (entry.is_object() ? entry.members.size() : 0) + 1;
  const json_member** chained = on_stack.data();
  if (count > kStackMembers) {
    on_heap.resize(count);
    chained = on_heap.data();
  }
  std::size_t used = 0;
  if (entry.is_object())
    for (const json_member& member : entry.members)
      if (member.name != "outcome" && member.name != "previous_outcome") chained[used++] = &member;
  chained[used++] = &previous;
  write_canonical_members(std::span<const json_member* const>(chained, used), out);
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
  // One buffer for every entry's bytes, and two for the tokens, taking
  // turns as the previous and the next.
  std::string text;
  std::string next;
  for (std::size_t i = 0; i < count; ++i) {
    const json_value& entry = history.elements[i];
    if (!entry.is_object() || !step_is(entry, i)) return false;
    text.clear();
    write_chained_form(entry, previous_outcome, text);
    chain_step_into(ring, token, text, next);
    token.swap(next);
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
  const tenant_key* key = ring.find(key_id);
  if (key == nullptr) return {};
  hmac_sha256_stream mac(key->mac);
  mac.update_field("kiv-history/1");
  mac.update_field(session_id);
  return keyed_token(key_id, mac);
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

std::string chain_step_over(const key_ring& ring, std::string_view previous_token,
                            std::string_view chained_text) {
  std::string next;
  chain_step_into(ring, previous_token, chained_text, next);
  return next;
}

std::string chain_step(const key_ring& ring, std::string_view previous_token,
                       const json_value& entry, std::string_view previous_outcome) {
  std::string text;
  write_chained_form(entry, previous_outcome, text);
  return chain_step_over(ring, previous_token, text);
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
