// Framing of MAC inputs: each field is a 4-byte big-endian length and bytes.
#include <stdexcept>

#include "runtime/crypto/crypto.h"

namespace brenmoor {

void append_field(byte_buffer& out, std::span<const std::uint8_t> bytes) {
  // A longer field cannot state its length; refusing it keeps two different
  // field sequences from ever framing to the same bytes.
  if (bytes.size() > 0xFFFFFFFFu) throw std::length_error("a framed field exceeds 4294967295 bytes");
  const auto length = static_cast<std::uint32_t>(bytes.size());
  out.push_back(static_cast<std::uint8_t>(length >> 24));
  out.push_back(static_cast<std::uint8_t>(length >> 16));
  out.push_back(static_cast<std::uint8_t>(length >> 8));
  out.push_back(static_cast<std::uint8_t>(length));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void append_field(byte_buffer& out, std::string_view text) {
  append_field(out, std::span<const std::uint8_t>(
                        reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace brenmoor
