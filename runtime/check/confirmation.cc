/*
 * Issues and verifies confirmation tokens and works out their expiry. confirmation_lifetime and
 * confirmation_expiry turn the settings and the current time into an expiry, and
 * issue_confirmation signs the subject with it under the ring's current key. check_confirmation
 * splits a presented token on points, looks up its key id in the ring and recomputes the MAC. Both
 * sides go through confirmation_mac, so its fields and their order must stay the same for tokens
 * to verify.
 */
#include "runtime/check/confirmation.h"

#include "runtime/check/leading_integer.h"

namespace brenmoor {
namespace {

constexpr std::string_view token_prefix = "kivc1";

}  // namespace

std::optional<std::int64_t> confirmation_lifetime(const json_value& settings) {
  const json_value& ttl = member_of(settings, "confirmation_ttl_seconds");
  // A missing or non-numeric setting gives the default of a day.
  if (!ttl.is_number()) return default_confirmation_ttl_seconds;
  const auto lifetime = rounded_whole(ttl.number);
  if (!lifetime) {
    // A negative lifetime of any size is replaced like a small one.
    if (ttl.number < 0) return default_confirmation_ttl_seconds;
    // A positive value too large for 64 bits yields nothing, and the caller decides what follows.
    return std::nullopt;
  }
  // Example: 0.4 rounds to 0 and gets the default, while 0.5 rounds to 1 second.
  return *lifetime < 1 ? default_confirmation_ttl_seconds : *lifetime;
}

std::optional<std::int64_t> confirmation_expiry(std::int64_t now, std::int64_t lifetime) {
  std::int64_t expiry = 0;
  // The overflow check reports failure instead of wrapping, so a huge lifetime cannot give an
  // expiry in the past.
  if (__builtin_add_overflow(now, lifetime, &expiry)) return std::nullopt;
  return expiry;
}

std::string confirmation_mac(const hmac_key& key, const confirmation_subject& subject,
                             std::int64_t expiry) {
  hmac_sha256_stream mac(key);
  // The tag comes first, so this MAC is not computed over the same field sequence as a MAC made
  // for another purpose under the same key.
  mac.update_field("kiv-confirm/1");
  mac.update_field(subject.tenant);
  mac.update_field(subject.session_id);
  mac.update_field(subject.history_token);
  mac.update_field(subject.tool);
  mac.update_field(subject.arguments_digest);
  // The expiry enters as decimal text, the same form it takes in the token.
  mac.update_field(std::to_string(expiry));
  return hex_encode(mac.finish());
}

json_value issue_confirmation(const key_ring& ring, const confirmation_subject& subject,
                              std::int64_t expiry, std::string_view wording) {
  json_value confirmation = make_object();
  const tenant_key* key = ring.find(ring.current);
  // read_keys guarantees the current key; a ring without it issues nothing.
  if (key == nullptr) return confirmation;
  const std::string token = std::string(token_prefix) + "." + ring.current + "." +
                            std::to_string(expiry) + "." +
                            confirmation_mac(key->mac, subject, expiry);
  set_member(confirmation, "token", make_string(token));
  set_member(confirmation, "expires", make_number(static_cast<double>(expiry)));
  set_member(confirmation, "wording", make_string(wording));
  return confirmation;
}

bool check_confirmation(const key_ring& ring, std::string_view token,
                        const confirmation_subject& subject, std::int64_t now) {
  const std::vector<std::string_view> parts = split_on_points(token);
  // Exactly four parts are required: an extra point anywhere rejects the token.
  if (parts.size() != 4 || parts[0] != token_prefix) return false;
  // Any key in the ring is accepted, not only the current one, so a token made before the current
  // key changed still verifies while its key is kept.
  const tenant_key* key = ring.find(parts[1]);
  if (key == nullptr) return false;
  const auto expiry = leading_int64(parts[2]);
  // An expiry equal to `now` already counts as expired.
  if (!expiry || now >= *expiry) return false;
  const std::string expected = confirmation_mac(key->mac, subject, *expiry);
  return equal_constant_time(bytes_of(parts[3]), bytes_of(expected));
}

std::vector<std::string_view> split_on_points(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t point = text.find('.', start);
    if (point == std::string_view::npos) {
      // Example: "a..b" gives "a", "" and "b"; text with no point gives one part, and empty text
      // gives one empty part.
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, point - start));
    start = point + 1;
  }
}

}  // namespace brenmoor
