// The entry's own operations: version, argument_digest and tenant_key.
#include "runtime/crypto/argument_digest.h"
#include "runtime/crypto/crypto.h"
#include "runtime/entry/operations.h"
#include "runtime/entry/pipeline.h"

namespace brenmoor {

void run_version(const json_value&, json_value& result, std::string&) {
  result = make_string(kRuntimeVersion);
}

void run_argument_digest(const json_value& request, json_value& result, std::string&) {
  // An absent value member is passed on as the shared null value.
  result = make_string(argument_digest(member_of(request, "value")));
}

void run_tenant_key(const json_value& request, json_value& result, std::string& error) {
  // Tenant keys have 32 bytes; a shorter master key would weaken every one.
  constexpr std::size_t kMinimumMasterKeyBytes = 32;
  key_bytes master_key;
  // A failed decode and a key of fewer than 32 decoded bytes both give the same error, and nothing
  // is derived.
  if (!hex_decode(string_member(request, "master_key"), master_key.bytes()) ||
      master_key.size() < kMinimumMasterKeyBytes) {
    error = "the master key is not at least 32 bytes of hex";
    return;
  }
  // The message is the fixed label, then tenant, then key_id; changing the label or this order
  // changes every derived key.
  byte_buffer message;
  append_field(message, "kiv-tenant-key/1");
  append_field(message, string_member(request, "tenant"));
  append_field(message, string_member(request, "key_id"));
  sha256_digest key = hmac_sha256(master_key.bytes(), message);
  result = make_string(hex_encode(key));
  // The raw key bytes are wiped once their hex text is in result.
  crypto_wipe(key.data(), key.size());
}

}  // namespace brenmoor
