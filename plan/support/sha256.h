// SHA-256 digests through OpenSSL's libcrypto. Every digest the planning
// library reports (of a canonical document, a file, generated code) is the
// lower-case hexadecimal form of the SHA-256 of the bytes concerned.
// Thread-safe; failure inside libcrypto (which does not happen for the
// built-in digest) raises kiv::Error of kind kInvalidOperation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

using Sha256Digest = std::array<std::uint8_t, 32>;

// The 32-byte SHA-256 of the bytes.
Sha256Digest Sha256(std::string_view bytes);

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

// Bytes as lower-case hexadecimal, two digits per byte.
std::string LowerHex(const std::uint8_t* bytes, std::size_t count);

}  // namespace kiv
