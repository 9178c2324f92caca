/*
 * Computes SHA-256 digests through libcrypto's EVP interface and formats bytes as lower-case
 * hexadecimal; Sha256Hex chains the two.
 */
#include "plan/support/sha256.h"

#include <openssl/evp.h>

#include <memory>

#include "plan/support/errors.h"

namespace kiv {

Sha256Digest Sha256(std::string_view bytes) {
  // The unique_ptr frees the context on every path, the throw below included.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                   &EVP_MD_CTX_free);
  Sha256Digest digest{};
  unsigned int length = 0;
  // Any failing step, or a digest length other than 32, raises the error instead of returning a
  // partly filled digest.
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size())
    throw Error(ErrorKind::kInvalidOperation, "the SHA-256 digest could not be computed");
  return digest;
}

std::string LowerHex(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    // Each byte gives two digits, high nibble first: 0x3A becomes "3a".
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return hex;
}

std::string Sha256Hex(std::string_view bytes) {
  const Sha256Digest digest = Sha256(bytes);
  return LowerHex(digest.data(), digest.size());
}

}  // namespace kiv
