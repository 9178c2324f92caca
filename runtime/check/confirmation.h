// Confirmation tokens: "kivc1.<key id>.<expiry>.<64 hex MAC>".
//
// A "confirm" answer hands one out with the question for the user; the same
// call proposed again with it is allowed. The MAC binds the tenant, the
// session, the history token that stood before the "confirm" entry, the
// tool, the arguments digest and the expiry, so a token is good for one call
// at one place in one session until it expires. It does not bind the agent,
// the origins or the labels.
//
// A token that is not accepted is only ignored; the MAC is compared in
// constant time. Pure functions; safe on any number of threads.
#ifndef BRENMOOR_RUNTIME_CHECK_CONFIRMATION_H
#define BRENMOOR_RUNTIME_CHECK_CONFIRMATION_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/check/key_ring.h"
#include "runtime/crypto/crypto.h"
#include "runtime/json/json.h"

namespace brenmoor {

// What a confirmation token binds besides its key and expiry.
struct confirmation_subject {
  std::string_view tenant;
  std::string_view session_id;
  std::string_view history_token;
  std::string_view tool;
  std::string_view arguments_digest;
};

// Lifetimes at or below zero, and settings without one, give a day.
inline constexpr std::int64_t default_confirmation_ttl_seconds = 86400;

// The token lifetime of the request's "settings": "confirmation_ttl_seconds"
// rounded half away from zero, a day when absent or below 1; nothing when it
// does not fit a signed 64-bit count.
[[nodiscard]] std::optional<std::int64_t> confirmation_lifetime(const json_value& settings);

// `now` + `lifetime`, or nothing when the sum overflows.
[[nodiscard]] std::optional<std::int64_t> confirmation_expiry(std::int64_t now,
                                                              std::int64_t lifetime);

// The 64 hexadecimal digits of the MAC over the seven framed fields.
std::string confirmation_mac(const hmac_key& key, const confirmation_subject& subject,
                             std::int64_t expiry);

// The "confirmation" object of a "confirm" answer: "token", "expires",
// "wording", made under the ring's current key.
json_value issue_confirmation(const key_ring& ring, const confirmation_subject& subject,
                              std::int64_t expiry, std::string_view wording);

// Whether `token` is a well-formed token under a key of the ring, unexpired
// at `now` (strictly before its expiry), with the MAC of this subject.
bool check_confirmation(const key_ring& ring, std::string_view token,
                        const confirmation_subject& subject, std::int64_t now);

// The parts of `text` between points, empty parts kept.
std::vector<std::string_view> split_on_points(std::string_view text);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_CHECK_CONFIRMATION_H
