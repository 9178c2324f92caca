// The session history chain: every entry a tool check writes is chained to
// the ones before it with HMAC-SHA-256 under a tenant key, and the host
// carries the latest chain value, the history token "<key id>.<64 hex>".
//
// On every request the whole history is replayed from the session's seed
// and the result compared, in constant time, with the carried token. A
// history edited, reordered, cut or extended without the key no longer
// replays to its token. The chain cannot tell an earlier, complete prefix
// with its own earlier token from the latest one: the host must keep only
// its latest token.
//
// A chain stays under the key id of its seed for its whole life. Nothing here
// fails: a missing key gives the empty token, and every defect of a history
// makes it invalid. Pure functions; safe on any number of threads.
#ifndef BRENMOOR_RUNTIME_CHECK_HISTORY_CHAIN_H
#define BRENMOOR_RUNTIME_CHECK_HISTORY_CHAIN_H

#include <string>
#include <string_view>

#include "runtime/check/key_ring.h"
#include "runtime/json/json.h"

namespace brenmoor {

// The text before the token's first point; empty when it has none.
std::string_view key_id_of(std::string_view token);

// "<key id>." + HMAC of the fields "kiv-history/1" and the session id under
// the key, or the empty text when the ring has no such key.
std::string seed_token(const key_ring& ring, std::string_view key_id,
                       std::string_view session_id);

// What the chain MAC covers: the entry's members but "outcome", in order,
// then "previous_outcome" (in place when the entry already has one).
json_value chained_form(const json_value& entry, std::string_view previous_outcome);

// The token after `entry`: HMAC of the fields previous token and canonical
// text of the chained form, under the previous token's key; empty when the
// ring lacks that key.
std::string chain_step(const key_ring& ring, std::string_view previous_token,
                       const json_value& entry, std::string_view previous_outcome);

// As chain_step, given the canonical text of the chained form itself.
std::string chain_step_over(const key_ring& ring, std::string_view previous_token,
                            std::string_view chained_text);

struct history_replay {
  bool valid = false;
  std::string current_token;  // the replayed token; meaningful when valid
};

// Replays `history` from the seed and compares with `carried_token`.
history_replay replay_history(const key_ring& ring, std::string_view session_id,
                              const json_value& history, std::string_view carried_token);

// The token that stood before the history's last entry, chained again from
// the seed of the carried token's key; empty for an empty history.
std::string token_before_last(const key_ring& ring, std::string_view session_id,
                              const json_value& history, std::string_view carried_token);

// The "history_seed" operation: the seed of the ring's current key for the
// request's string member "session" (empty when it is not a string), or
// the keys reader's message as `error`.
void run_history_seed(const json_value& request, json_value& result, std::string& error);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_CHECK_HISTORY_CHAIN_H
