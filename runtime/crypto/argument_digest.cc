#include "runtime/crypto/argument_digest.h"

#include "runtime/crypto/crypto.h"

namespace brenmoor {

std::string argument_digest(const json_value& value) { return sha256_hex(canonical_text(value)); }

}  // namespace brenmoor
