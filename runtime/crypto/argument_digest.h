// The digest of a call's arguments: SHA-256 over the canonical text, so it
// depends only on the value (member order, white space and escape spelling of
// the request make no difference; 1, 1.0 and 1e0 digest alike).
#ifndef BRENMOOR_RUNTIME_CRYPTO_ARGUMENT_DIGEST_H
#define BRENMOOR_RUNTIME_CRYPTO_ARGUMENT_DIGEST_H

#include <string>

#include "runtime/crypto/crypto.h"
#include "runtime/json/json.h"

namespace brenmoor {

// 64 lower-case hexadecimal digits.
std::string argument_digest(const json_value& value);
// The same digits, held in place (no heap block for them).
digest_hex argument_digest_digits(const json_value& value);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_CRYPTO_ARGUMENT_DIGEST_H
