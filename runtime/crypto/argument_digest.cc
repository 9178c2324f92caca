#include "runtime/crypto/argument_digest.h"

#include "runtime/crypto/crypto.h"

namespace brenmoor {

digest_hex argument_digest_digits(const json_value& value) {
  // The canonical text goes into a buffer the thread keeps, unless large.
  constexpr std::size_t kKeptBytes = std::size_t{1} << 20;
  thread_local std::string text;
  text.clear();
  write_canonical(value, text);
  const digest_hex digest(sha256(text));
  if (text.capacity() > kKeptBytes) std::string().swap(text);
  return digest;
}

std::string argument_digest(const json_value& value) {
  return std::string(argument_digest_digits(value).view());
}

}  // namespace brenmoor
